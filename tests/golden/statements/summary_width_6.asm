.org  10000
        nop
