        nop
.dseg
        .db   1
