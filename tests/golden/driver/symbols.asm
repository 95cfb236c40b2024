; Every kind of symbol in the symbol file, each with its value, segment and line.
.include "board.inc"
.macro  Blink                   ; a macro and its local label
Again:  sbi   PORT, @0
        rjmp  Again
.endm
.dseg
Buffer: .byte 4                 ; a label in the data segment
.eseg
Table:  .db   1, 2
.cseg
.set    Count = 1
Start:  ldi   Tmp, LED          ; a label on a line that is read in full
	Next:                   ; a label alone, after a tab
        nop
.set    COUNT = Count + 2       ; the final value counts, the first spelling stays
        .dw   Count
