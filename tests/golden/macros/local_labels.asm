; labels of a body are found relative to each expansion
        .listmac
        .macro  wait
loop:   dec     @0
        brne    loop
        rjmp    loop
        jmp     loop
        .endm
        nop
        wait    r16
        wait    r17
        ldi     r18,loop
