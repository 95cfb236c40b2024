; Names from the command line stand before the first line: defaults give way to them.
.ifndef BOARD
.equ BOARD = 1
.endif
.ifndef CLOCK
.equ CLOCK = 8                  ; not given: the default holds
.endif
.if BOARD == 2
.ifdef FAST                     ; given without a value: 1
        ldi r16, FAST + CLOCK
.endif
.endif
