        nop
        .db   "ab"
        .db   1, "a"
        .db   1, 2, 3
        .db   "abc"
after:  rjmp  after
