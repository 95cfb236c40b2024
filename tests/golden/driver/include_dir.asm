; The include is found in the directory --include-dir names.
.include "defs.inc"
        ldi     r16, VALUE
