        ldi   r16, 1 \ inc r16
        nop\nop\ret
