; a device with multiply and the pointer forms of lpm, but without elpm
        .device kbx2
        mul     r0,r1
        lpm     r0,Z+
        elpm
        elpm    r0,Z
