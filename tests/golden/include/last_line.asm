; An include file whose last line has no line end: the listing still ends that line.
.include "last.inc"
        inc   r16
