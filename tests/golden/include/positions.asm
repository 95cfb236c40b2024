; Every diagnostic names the file and the line it stands at.
.macro load
        ldi   r16, 1
.include "body.inc"             ; read again at each expansion
.endm
        load
.include "tail.inc" \ inc r32 \ nop   ; the inc is this line's, after tail.inc
        nop
