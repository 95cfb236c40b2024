; a .device needs a known name
        .device
        .device 5
        .device kz9
        mul     r0,r1
