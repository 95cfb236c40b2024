        nop
.list
        inc   r16
.nolist
