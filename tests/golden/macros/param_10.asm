; a reference beyond @9 stops the expansion
        .macro  wide
        ldi     r16,@10
        .endm
        nop
        wide    1
