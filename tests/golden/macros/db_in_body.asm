; data directives are refused inside a body
        .macro  table
        .db     1,2
        nop
        .endm
        nop
