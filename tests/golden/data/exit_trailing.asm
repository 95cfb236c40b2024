        nop
.exit now
