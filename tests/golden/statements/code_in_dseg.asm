        nop
.dseg
        nop
        nop
