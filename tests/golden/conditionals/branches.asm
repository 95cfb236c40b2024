; The first branch that holds is assembled; the others are listed without words.
.equ BOARD = 2
.if BOARD == 1
        ldi r16, 1
one:    nop                     ; left out: no label one
.elif BOARD == 2
        ldi r16, 2
  .if BOARD > 1
        ldi r17, 3
  .else
        ldi r17, 4
  .endif
.elif BOARD == 2                ; a later branch that holds too is not taken
        ldi r16, 8
.else
        ldi r16, 9
  .if 1                         ; nested in a left-out branch: only counted
        ldi r16, 10
  .else
        ldi r16, 11
  .endif
.endif
.ifdef one
        .dw 0xdead
.endif
.if 0
.elif 0
.else
        ldi r18, 5
.endif
.if 0
.endif
; .ifdef knows every kind of name defined above it.
lab:    nop
.set var = 1
.def temp = r20
.macro mac
        nop
.endm
.ifdef lab
.ifdef BOARD
.ifdef var
.ifdef temp
.ifdef mac
.ifdef r5
.ifndef later
        ldi r19, 0x11           ; all of them defined, later not yet
.endif
.endif
.endif
.endif
.endif
.endif
.endif
.ifdef later
        ldi r19, 0x22
.endif
later:  nop
