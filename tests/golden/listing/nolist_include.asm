; an include under .nolist shows only its diagnostics and failed instructions
        nop
        .nolist
        .include "quiet.inc"
        .list
        nop
