.cseg junk
        nop
        ret   r1
