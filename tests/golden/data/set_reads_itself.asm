; A variable whose first .set reads itself: pass 2 starts from the value pass 1 left it
; with, so the words differ from what pass 1 saw at each line.
        .set  n = n + 1
        ldi   r16, n
        .set  n = n + 1
        ldi   r17, n
        nop
        ldi   r18, n
