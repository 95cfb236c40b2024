; a gap in program memory, a full record, EEPROM words and bytes
        nop
        rjmp  main
.org  4
main:   ldi   r16, 0xaa
        .dw   0x1234, 1, 2, 3, 4, 5, 6, 7
        rjmp  main
.eseg
        .dw   0x0201
        .db   3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17
.org  0x123
        .db   0xaa
