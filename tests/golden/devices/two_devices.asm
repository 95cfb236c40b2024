; only the first .device counts, in both passes and from the first line on
        lpm
        .device ka1
        .device kbx1
        ld      r0,X+
