here:   nop
here:   nop
        rjmp  here
