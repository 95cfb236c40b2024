; arguments are joined token texts, numbers as hexadecimal of their full value
        .listmac
        .equ    x = 4
        .macro  show
        ldi     r16,@0
        jmp     @1
        ldi     r17,@2
        ldi     r18,@3
        ldi     r19,@4
        .endm
        show    10, 0x12345, low(x + 1), 'a', 1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1
