.device kc1
        nop
.eseg
        .db   1
