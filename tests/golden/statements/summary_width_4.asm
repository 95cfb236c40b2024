.org  9999
        nop
