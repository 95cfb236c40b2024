; The run stops at the first line of code in the data segment: the .org below is never
; met again, and its error is neither printed nor counted.
        nop
.dseg
        nop
.cseg
.org    LATER
.equ    LATER = 4
