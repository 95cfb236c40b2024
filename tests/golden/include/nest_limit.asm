; nine files below the main file: ten open at once is still allowed
        .include "n1.inc"
        nop
