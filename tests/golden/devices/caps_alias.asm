; device names ignore letter case, and kb1 is kbx1
        .DEVICE KB1
        mul     r0,r1
        elpm
