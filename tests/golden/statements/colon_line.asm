        nop
: meant as a comment
