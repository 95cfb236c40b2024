; Every place where the first pass computes a value, each given one it cannot compute.
; Each line is an error at that line, once; the lines around it still assemble.
.equ  before = 0x12
        .set  var = 3
.equ  undefined_name = later + 1
.equ  divided = 1 / (before - 0x12)
.equ  unbalanced = (before + 1
.equ  no_sign before
.equ  bad_function = high(1, 2)
.set  forward = later
.set  var = var + before        ; names above still work: 0x15
.org  later
.org  before \ .org later       ; the second statement only
.include "twice.inc"
.include "twice.inc"            ; the same line of the same file, a second time
.dseg
buf:    .byte later
next:   .byte before
.cseg
        ldi   r16, before
        ldi   r17, var
        ldi   r18, next
        rjmp  later             ; instructions still take names defined further down
later:  .dw   buf, next
