; Conditions in a body are evaluated per call on the substituted arguments; each call
; takes the room of its own branch, and the body's labels lie within each expansion.
.listmac
.macro load
  .if @1 > 255
        .error "value does not fit"
  .elif @1 == 0
        clr @0
  .else
    .ifdef FAST
        ldi @0, @1
    .else
        ldi @0, @1
        nop
    .endif
  .endif
wait:   dec @0
        brne wait
.endm
.macro open
  .if @0
        nop
.endm
        load r16, 5
        load r17, 0
        load r18, 300
        rjmp done
        open 1                  ; the group opened in the body ends with it
done:   nop
.equ FAST = 1
        load r19, 7
.macro late                     ; its body goes behind the others, though pass 1 has
        sec                     ; just read the first one back to expand it
.endm
        late
        open 0
.macro probe                    ; two conditions alike but for their line in the body
  .if 1
        nop
  .endif
  .if Z                         ; Z is defined further down: an error of this call
  .endif
.endm
        probe
Z:      nop
