; Labels after macros with a backslash in the body or at the call: "lN: rjmp lN" gives cfff.
.listmac
.macro  pair                    ; four words on one line
        nop \ ldi r16, '\' \ lds r0, 0x100
.endm
.macro  bump
        inc     @0
.endm
        pair
l1:     rjmp    l1
        bump    r16 \ nop       ; the nop follows the expansion
l2:     rjmp    l2
        pair \ bump r1
l3:     rjmp    l3
