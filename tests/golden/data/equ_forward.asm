.equ  early = later
.set  fresh = later
.equ  bare
        ldi   r16, early
        ldi   r17, fresh
        ldi   r18, bare
later:  nop
