.org LATER              ; LATER is defined further down
start:  rjmp start      ; pass 1 placed start at 0: the word would jump to 0
.equ LATER = 0x10
