; A fatal error and a file that cannot be included, in the GNU form.
        nop
.include "missing.inc"
