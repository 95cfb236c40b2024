        nop
        .byte 2
