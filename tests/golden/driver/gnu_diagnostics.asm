; Every way a diagnostic reaches the console, in the GNU form; the listing keeps its own.
.device kc1                     ; no EEPROM: a warning without a line at the end
.include "defs.inc"
        mul   r0, r1            ; not on this device
        ldi   r1, 5             ; no such register for ldi
here:   nop
here:   nop                     ; a duplicate label
        nop   junk              ; trailing text counts as a warning
        frob  r1                ; unknown in the first pass
.eseg
        .db   1
