; the last word of a 4096-word program memory
        .device ka4
        .org    4095
        nop
