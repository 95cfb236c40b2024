; A group belongs to its file: it neither spans nor closes across an include.
.equ WANT = 1
.if WANT
.include "part.inc"
.endif
.if 0
.include "missing.inc"          ; left out: never opened
.endif
.if 1
.include "closer.inc"
        ldi r16, 2
.endif
        nop
