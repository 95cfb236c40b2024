; EEPROM data on a device without EEPROM is warned about even when the run fails
        .device kc1
        nop
        mul     r0
        .eseg
        .db     1
