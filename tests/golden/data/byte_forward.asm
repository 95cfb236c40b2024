.dseg
buf:    .byte SIZE      ; SIZE is defined further down: buf would take no room
next:   .byte 1
.equ SIZE = 4
.cseg
        ldi r16, next
