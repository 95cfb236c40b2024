        nop
        .include "absent.inc"
        nop
