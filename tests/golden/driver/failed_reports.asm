; A failed run leaves the make rules of the last good run as they were and deletes
; its symbol file with the images.
.include "defs.inc"
start:  ldi   r16, VALUE
        inc   r32
