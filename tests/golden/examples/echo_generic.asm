; echo.asm - serial echo with a greeting. Shows an include file of names,
; macros with local labels, and data in RAM, flash and EEPROM.

.device kbx2
.include "tevdefs.inc"
.listmac

; putc - waits until the transmitter is ready, then sends @0.
.macro putc
wait:   sbis  IO_USR, USR_TXRDY
        rjmp  wait
        out   IO_UDR, @0
.endm

; puts - sends the NUL-terminated string at flash label @0.
.macro puts
        ldi   ZL, low(@0*2)
        ldi   ZH, high(@0*2)
more:   lpm   char, Z+
        tst   char
        breq  done
        rcall send
        rjmp  more
done:   nop
.endm

.dseg
buffer: .byte 16                  ; last line received
.cseg
.org 0
        jmp   reset
        jmp   reset

reset:  ldi   temp, low(RAM_END)
        out   IO_SPL, temp
        ldi   temp, high(RAM_END)
        out   IO_SPH, temp
        puts  hello
loop:   sbis  IO_USR, USR_RXDONE
        rjmp  loop
        in    char, IO_UDR
        sts   buffer, char
        rcall send
        rjmp  loop

; send: transmits char.
send:   putc  char
        ret

hello:  .db   "Hello from echo", 13, 10, 0

.eseg
baud:   .dw   9600
