; Labels after lines of several statements: every "lN: rjmp lN" must give cfff.
.macro  two
        nop
        nop
.endm
        nop \ nop
l1:     rjmp    l1
        ldi r16, 1 \ inc r16
l2:     rjmp    l2
        inc r1 \ inc r0
l3:     rjmp    l3
        jmp l9 \ nop
l4:     rjmp    l4
        nop \ lds r16, 0x100
l5:     rjmp    l5
        .cseg \ inc r20
l6:     rjmp    l6
        nop \ nop \ nop
l7:     rjmp    l7
        ldi r16, '\' \ inc r16
l8:     rjmp    l8
        .db "a\b" \ nop
l9:     rjmp    l9
        nop \ two
l10:    rjmp    l10
        two \ nop              ; the nop follows the expansion
l11:    rjmp    l11
