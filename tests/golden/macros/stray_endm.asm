; a .macro inside a body is only text: its .endm closes the outer one
        .macro  outer
        .macro  inner
        nop
        .endm
        .endm
        nop
