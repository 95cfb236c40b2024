; ten arguments are accepted, an eleventh stops the run
        .listmac
        .macro  ten
        add     @0,@1
        add     @2,@3
        add     @4,@5
        add     @6,@7
        add     @8,@9
        .endm
        ten     r0,r1,r2,r3,r4,r5,r6,r7,r8,r9
        ten     r0,r1,r2,r3,r4,r5,r6,r7,r8,r9,r10
