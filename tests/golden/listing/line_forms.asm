; every form a listing line takes

        .equ    count = 2
        .macro  pair
        ldi     @0,@1
        .endm
start:
        ldi     r16,count
        jmp     start
        pair    r17,5
        : nop
        .bogus
        ldi     r15,1
table:  .dw     0x1234,start
        .db     "abc"
        .dseg
buf:    .byte   4
        .byte   2
        .eseg
        .dw     0xbeef
        .db     1,2
