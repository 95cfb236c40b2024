; Refused: a register bit above 7, a movw pair that is not H = L + 1, and a relative
; jump that -w would wrap on a device of more than 4096 words.
.device kbx2                    ; 8192 words
start:  sbrs    r16, 9          ; error : Illegal argument type or count
        bst     r0, 8           ; error : Illegal argument type or count
        movw    r3:r0, r5:r4    ; error : Illegal argument type or count
        movw    r1:r0, r5:r4    ; 0102
.org 0x900
        rjmp    start           ; error : Relative branch out of reach
