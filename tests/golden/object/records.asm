; file index, line and macro flag of each word
.macro twice
        inc   @0
        inc   @0
.endm
        nop
.include "defs.inc"
        twice r16
.org  0x123
        jmp   0x123
