; diagnostics name the file they come from, with its own line numbers
        nop
        .include "diag.inc"
        ldi     r15,1
