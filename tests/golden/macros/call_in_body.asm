; a body may not call another macro
        nop
        .macro  inner
        inc     r0
        .endm
        .macro  outer
        inner
        .endm
