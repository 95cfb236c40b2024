; labels alone and in front of instructions
start:  nop
loop:   rjmp  loop
done:
        rjmp  start
