; words running across a 64 KB boundary of the image
.org  0x7ff8
        nop
        .dw   1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
