; The statements behind an .include's backslash follow the file, at the .include's line.
        nop
.include "defs.inc" \ ldi r16, VALUE \ ldi r17, VALUE + 1
        ldi   r18, VALUE
