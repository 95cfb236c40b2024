        nop
        frob  r1
        nop
