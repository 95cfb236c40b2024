; The make rules name the source, then each include once, in the order first opened,
; as opened: found beside its includer or in an --include-dir.
.include "sub/a.inc"
.include "we$ird #1.inc"
.include "sub/a.inc"
.include "shared.inc"
        ldi   r16, A + B + C
