; a file that includes itself stops once ten files are open
        .include "self_include.asm"
