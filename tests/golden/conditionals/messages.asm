; .error, .warning and .message: once, with the position, under their line.
        nop
.message "building board %d"
.warning "clock not set"
.error "no flash size"
.error                          ; String expected
.message "trailing" 1           ; text after the string
        nop
