        nop
.set  s = 1
.equ  s = 2
.equ  e = 1
.equ  e = 2
.equ  e = 3
.set  e = 4
lab:    nop
.equ  lab = 1
.set  lab = 5
        ldi   r16, lab
        ldi   r17, e
