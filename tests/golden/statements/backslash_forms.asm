; After a backslash: lpm and elpm without operands, and the statements behind a macro
; call, which follow its expansion. Every "lN: rjmp lN" gives cfff.
.listmac
.macro  two
        inc     @0
        inc     @0
.endm
        lpm \ nop               ; 95c8 0000
l1:     rjmp    l1
        elpm \ nop              ; 95d8 0000
l2:     rjmp    l2
        two r16 \ dec r17       ; 9503 9503 951a
l3:     rjmp    l3
        two r16 \ two r17 \ nop ; 9503 9503 9513 9513 0000
l4:     rjmp    l4
