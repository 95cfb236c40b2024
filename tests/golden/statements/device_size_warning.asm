.device kc4
.org  599
        nop
