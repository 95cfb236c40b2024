; a macro name may be defined once
        .macro  twice
        nop
        .endm
        .macro  twice
        nop
        .endm
        twice
