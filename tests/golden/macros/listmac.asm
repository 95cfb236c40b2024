; a body of a two-word and a one-word instruction is three words long
        .macro  far
        jmp     @0
        inc     @1
        .endm
        rjmp    done
        far     done,r1
        far     done,r2
        .listmac
        far     done,r3
        far     done,r4
done:   nop
