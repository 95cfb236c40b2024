; Values that do not fit their field: each edge is taken quietly, one step beyond draws
; a warning with the value and the range, and the low bits are stored as before.
; Words in the comments are worked out from the bit layouts.
        ldi     r16, 255        ; 1110 KKKK dddd KKKK: ef0f
        ldi     r16, -128       ; e800
        ldi     r16, 256        ; e000, warning
        ldi     r16, -129       ; K = 0x7f: e70f, warning
        ldi     r16, 300        ; K = 0x2c: e20c, warning
        cbr     r16, 0x100      ; andi with K = ~0x00: 7f0f, warning
        jmp     0x3fffff        ; 1001 010k kkkk 110k kkkk...: 95fd ffff
        jmp     0x400000        ; 940c 0000, warning
        call    -1              ; 95ff ffff, warning
        .db     255, -128       ; 80ff
        .db     256, -129       ; 7f00, two warnings
        .db     300             ; 002c, warning
        .dw     65535, -32768   ; ffff 8000
        .dw     65536, -32769   ; 0000 7fff, two warnings
        .dw     70000           ; 1170, warning
.eseg
        .dw     70000           ; bytes 70 11, warning
        .db     300             ; byte 2c, warning
.dseg
one:    .byte   65535           ; 0x60, moves the counter on by 65535
two:    .byte   65536           ; 0x1005f, takes no room, warning
three:  .byte   -1              ; 0x1005f, takes 65535 bytes, warning
four:   .byte   1               ; 0x2005e
