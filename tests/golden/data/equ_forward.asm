.equ A = B + 1          ; B is defined on the next line
.equ B = 2
        ldi r16, A
