        .dw   1, 2
        .db   "x"
