; Each error at its line; what follows shows how the group goes on.
.elif 1                         ; .ELIF without .IF
.else                           ; .ELSE without .IF
.endif                          ; .ENDIF without .IF
.if 0
.else
        ldi r16, 1
.else                           ; Second .ELSE for one .IF: the rest is left out
        ldi r16, 2
.endif
.if 0
.else
.elif 1                         ; .ELIF after .ELSE: left out
        ldi r16, 3
.endif
.if LATER                       ; not known in pass 1, although pass 2 would know it
        ldi r16, 4
.else
        ldi r16, 5
.endif
.if 1/0                         ; any failure of the expression
.endif
.if                             ; no expression
.endif
.ifdef 5                        ; no name
.endif
.if 1 2                         ; text after the condition
.endif
.if 1 \ ldi r16, 6              ; nor a statement after it
.endif
        nop \ .if 0             ; nor after a backslash: ignored
        ldi r16, 7
.endif                          ; so this one is without .if
LATER:  nop
.if 1                           ; missing .endif: reported at this line
        ldi r16, 8
