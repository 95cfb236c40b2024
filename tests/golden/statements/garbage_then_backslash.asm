; Text where a statement should end is reported; the statement behind the next backslash
; still follows, at the address the first pass gave it.
        nop   junk \ inc r16
.org 4 junk \ nop
l1:     rjmp  l1
