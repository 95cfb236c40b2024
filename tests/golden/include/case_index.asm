; one file written in two letter cases is one source file
        .include "Defs.inc"
        .include "DEFS.INC"
        nop
