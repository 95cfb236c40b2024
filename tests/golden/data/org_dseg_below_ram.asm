        nop
.dseg
.org  0x40
var:    .byte 1
.cseg
        ldi   r16, var
