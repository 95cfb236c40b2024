; one word beyond a 4096-word program memory
        .device ka4
        .org    4096
        nop
