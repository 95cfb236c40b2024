; a device with elpm and jmp, but without multiply or the pointer forms
        .device kbx1
        elpm
        elpm    r0,Z+
        mul     r0,r1
        jmp     0
