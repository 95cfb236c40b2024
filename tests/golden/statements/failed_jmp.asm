        jmp   nowhere
back:   rjmp  back
        jmp   back
