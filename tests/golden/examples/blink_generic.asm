; blink.asm - flashes a LED pattern read from a table in program memory.
; The pattern length and the delay come from .equ constants; the power-on
; count is kept in EEPROM.

.device kbx2

.equ  IO_SPL     = 0x3d          ; stack pointer, low byte
.equ  IO_SPH     = 0x3e          ; stack pointer, high byte
.equ  IO_LEDS    = 0x18          ; LED output latch
.equ  IO_LEDDIR  = 0x17          ; LED direction register
.equ  RAM_END    = 0x045f
.equ  STEPS      = 8             ; entries in the pattern table
.equ  DELAY      = 200           ; outer delay count

.def  temp  = r16
.def  count = r17
.def  outer = r18
.def  inner = r19
.def  ZL    = r30
.def  ZH    = r31

.cseg
.org 0
        rjmp  reset              ; reset vector
        rjmp  ignore             ; external interrupt 0
        rjmp  ignore             ; external interrupt 1
        rjmp  ignore             ; timer overflow

ignore: reti

reset:  ldi   temp, low(RAM_END)
        out   IO_SPL, temp
        ldi   temp, high(RAM_END)
        out   IO_SPH, temp
        ser   temp
        out   IO_LEDDIR, temp     ; all LED lines are outputs

again:  ldi   ZL, low(pattern*2)
        ldi   ZH, high(pattern*2)
        ldi   count, STEPS
next:   lpm                       ; r0 = next pattern byte
        adiw  ZH:ZL, 1
        out   IO_LEDS, r0
        rcall wait
        dec   count
        brne  next
        rjmp  again

; wait: busy loop of DELAY * 256 iterations; keeps r16 and r17.
wait:   ldi   outer, DELAY
w1:     clr   inner
w2:     dec   inner
        brne  w2
        dec   outer
        brne  w1
        ret

pattern:
        .db   0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80

.eseg
.org 0x10
boots:  .dw   0                   ; power-on counter
name:   .db   "blink", 0
