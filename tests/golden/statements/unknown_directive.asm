        nop
.frob 1
