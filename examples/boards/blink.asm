; blink.asm - one program for two boards. The Makefile builds it once per board,
; with BOARD set on the command line (--define BOARD=2); each board's pins, clock
; and device come from its own include file.

.ifndef BOARD
.equ    BOARD = 1                ; a plain "tevasm blink.asm ..." builds board 1
.endif

.if BOARD == 1
.include "board1.inc"
.elif BOARD == 2
.include "board2.inc"
.else
.error "BOARD must be 1 or 2"
.endif
.include "timing.inc"

.cseg
.org 0
        rjmp  reset

reset:  sbi   LED_DDR, LED_BIT   ; the LED's line is an output
loop:   sbi   LED_PORT, LED_BIT
        rcall delay
        cbi   LED_PORT, LED_BIT
        rcall delay
        rjmp  loop

; delay: DELAY_COUNT rounds of 256 inner steps of 3 cycles each.
delay:  ldi   r17, DELAY_COUNT
outer:  clr   r16
inner:  dec   r16
        brne  inner
        dec   r17
        brne  outer
        ret

.eseg
build:  .db   BOARD              ; which board this chip was built for
