        nop
.dseg
buf:    .byte 4
        .dw   buf
