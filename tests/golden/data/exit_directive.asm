        nop
.exit
        frob
