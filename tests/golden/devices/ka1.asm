; the smallest device: pointer and program-memory forms it lacks
        .device ka1
        ld      r0,Z
        ld      r0,Z+
        st      X,r0
        lpm     r0,Z
        clr     r16
