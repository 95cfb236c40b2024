; A statement after a backslash is checked like one at the start of a line.
        inc r0 \ bogus r1
l1:     rjmp    l1
        ldi r1, 1 \ nop
l2:     rjmp    l2
