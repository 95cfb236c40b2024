; without .device nothing is checked and the program memory has no limit
        mul     r0,r1
        eijmp
        elpm    r0,Z+
        ld      r0,X
        jmp     0
        .eseg
        .db     7
        .cseg
        .org    70000
        nop
