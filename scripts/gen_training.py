#!/usr/bin/env python3
"""Writes the training programs of the profile-guided build: programs of a design
of their own, so that the build is not trained on what the benchmark measures.

    gen_training.py OUTDIR [LINES]        (default 30000 lines per program)

Each program is a main file train_<n>.asm with an include file train_<n>.inc of
names, register aliases and macros. Its routines draw instructions at random (a
fixed seed per program) from every operand class, with registers, immediates,
bit numbers, I/O addresses and displacements of their own ranges; constants are
.equ and .set expressions over earlier ones; macros take up to three parameters
and have local labels; data goes to flash, RAM and EEPROM. The programs differ in
how many comment and blank lines they have, from none to half of their lines.
"""

import os
import random
import sys

# Operand kinds and the values they take.
KINDS = {
    "r": lambda g: f"r{g.randrange(32)}",
    "u": lambda g: f"r{g.randrange(16, 32)}",
    "m": lambda g: f"r{g.randrange(16, 24)}",
    "e": lambda g: f"r{2 * g.randrange(16)}",
    "w": lambda g: g.choice(["r24", "r26", "r28", "r30", "r25:r24", "r27:r26"]),
    "k": lambda g: g.choice([str(g.randrange(256)), f"0x{g.randrange(256):02x}", f"${g.randrange(256):x}",
                             "low(LIMIT)", "high(BASE + 3)", "(MASK ^ 0x0f) & 0xff", "'A'"]),
    "s": lambda g: str(g.randrange(64)),
    "b": lambda g: str(g.randrange(8)),
    "p": lambda g: g.choice(["PORT_A", "PORT_B", "DDR_A", "PIN_A", "0x1f", "STATUS"]),
    "i": lambda g: g.choice(["PORT_A", "PORT_B", "0x3f", "SP_LO", "SP_HI", "0x20 + 1"]),
    "x": lambda g: g.choice(["X", "X+", "-X", "Y", "Y+", "-Y", "Z", "Z+", "-Z"]),
    "q": lambda g: f"{g.choice('YZ')}+{g.randrange(64)}",
    "a": lambda g: g.choice(["table", "table + 2", "scratch", "scratch + 1"]),
}

# Templates: mnemonic and operand kinds; "@" marks a branch to a nearby label.
TEMPLATES = [
    ("add", "rr"), ("adc", "rr"), ("sub", "rr"), ("sbc", "rr"), ("and", "rr"), ("or", "rr"),
    ("eor", "rr"), ("cp", "rr"), ("cpc", "rr"), ("cpse", "rr"), ("mov", "rr"), ("mul", "rr"),
    ("subi", "uk"), ("sbci", "uk"), ("andi", "uk"), ("ori", "uk"), ("cpi", "uk"), ("ldi", "uk"),
    ("sbr", "uk"), ("cbr", "uk"), ("muls", "uu"), ("mulsu", "mm"), ("fmul", "mm"),
    ("inc", "r"), ("dec", "r"), ("com", "r"), ("neg", "r"), ("swap", "r"), ("asr", "r"),
    ("lsr", "r"), ("ror", "r"), ("lsl", "r"), ("rol", "r"), ("tst", "r"), ("clr", "r"),
    ("ser", "u"), ("push", "r"), ("pop", "r"), ("movw", "ee"), ("adiw", "ws"), ("sbiw", "ws"),
    ("in", "ri"), ("out", "ir"), ("sbi", "pb"), ("cbi", "pb"), ("sbic", "pb"), ("sbis", "pb"),
    ("bst", "rb"), ("bld", "rb"), ("sbrc", "rb"), ("sbrs", "rb"), ("bset", "b"), ("bclr", "b"),
    ("ld", "rx"), ("st", "xr"), ("ldd", "rq"), ("std", "qr"), ("lds", "ra"), ("sts", "ar"),
    ("lpm", ""), ("elpm", ""), ("sec", ""), ("clc", ""), ("sei", ""), ("cli", ""), ("nop", ""),
    ("wdr", ""), ("breq", "@"), ("brne", "@"), ("brcs", "@"), ("brcc", "@"), ("brmi", "@"),
    ("brpl", "@"), ("rjmp", "@"), ("rcall", "@"),
]

NOTES = ["keeps the flags of the compare", "the count wraps at 256", "Z walks the table",
         "interrupts are off here", "scratch register", "", "two cycles", "see the include file"]

DEFS = """\
; train_{n}.inc - names, aliases and macros of a training program.
.equ    PORT_A  = 0x1b
.equ    DDR_A   = 0x1a
.equ    PIN_A   = 0x19
.equ    PORT_B  = 0x18
.equ    STATUS  = 0x0b
.equ    SP_LO   = 0x3d
.equ    SP_HI   = 0x3e
.equ    BASE    = 0x0100
.equ    LIMIT   = BASE * 2 + 7
.equ    MASK    = (1 << 5) | (1 << 2)
.def    acc     = r16
.def    cnt     = r17
.set    level   = 0

.macro  pulse
        sbi   @0, @1
        cbi   @0, @1
.endm

.macro  wait_bit
w:      sbis  @0, @1
        rjmp  w
        ldi   @2, 1
.endm

.macro  fill
        ldi   r30, low(@0)
        ldi   r31, high(@0)
        ldi   r24, @1
f:      st    Z+, r24
        dec   r24
        brne  f
.endm
"""


def operand(g, kind):
    return KINDS[kind](g)


def routine(g, w, r, density):
    """One routine of 8 to 40 statements with local branch targets."""
    size = g.randrange(8, 41)
    labels = [f"L{r}_{j}" for j in range(size // 6 + 1)]
    w(f"; routine {r}: {g.choice(NOTES)}")
    w(f"rt{r}:")
    for j in range(size):
        if j % 6 == 0:
            w(f"{labels[j // 6]}:")
        if g.random() < density:
            w("" if g.random() < 0.4 else f"; {g.choice(NOTES)}")
        roll = g.random()
        if roll < 0.04:
            w(f".equ    C{r}_{j} = (LIMIT + {g.randrange(100)}) * {g.randrange(1, 9)} / {g.randrange(1, 5)}")
            continue
        if roll < 0.06:
            w(f".set    level = level + {g.randrange(1, 5)}")
            continue
        if roll < 0.09:
            w(g.choice([f"        pulse PORT_A, {g.randrange(8)}", f"        wait_bit PIN_A, {g.randrange(8)}, r{g.randrange(16, 32)}",
                        f"        fill  scratch, {g.randrange(1, 16)}"]))
            continue
        mnemonic, kinds = g.choice(TEMPLATES)
        if kinds == "@":
            target = labels[j // 6] if mnemonic.startswith("br") else f"rt{max(0, r - g.randrange(3))}"
            ops = [target]
        else:
            ops = [operand(g, k) for k in kinds]
        if mnemonic in ("lpm", "elpm") and g.random() < 0.5:
            ops = [f"r{g.randrange(32)}", g.choice(["Z", "Z+"])]
        note = f"   ; {g.choice(NOTES)}" if g.random() < density / 2 else ""
        w(f"        {mnemonic:<6}{', '.join(ops)}".rstrip() + note)
    w("        ret")


def write_program(outdir, n, lines, density):
    g = random.Random(n * 7919 + 17)
    name = f"train_{n}"
    with open(os.path.join(outdir, name + ".inc"), "w") as f:
        f.write(DEFS.format(n=n))
    with open(os.path.join(outdir, name + ".asm"), "w") as f:
        count = [0]

        def w(text):
            f.write(text + "\n")
            count[0] += 1

        w(f"; {name}.asm - a training program")
        w(f'.include "{name}.inc"')
        if n % 2:
            w(".listmac")
        w(".dseg")
        w("scratch: .byte 32")
        w(".cseg")
        w("        rjmp  rt0")
        r = 0
        while count[0] < lines - 10:
            routine(g, w, r, density)
            if r % 9 == 4:
                w("table:" if r == 4 else f"tb{r}:")
                w(f"        .db   \"t{r}\", {g.randrange(256)}, low(LIMIT)")
                w(f"        .dw   rt{r}, BASE + {g.randrange(1000)}")
            if r % 13 == 7:
                w(".eseg")
                w(f"        .db   {g.randrange(256)}, {g.randrange(256)}")
                w(".cseg")
            r += 1
        w(f"        rjmp  rt{r - 1}")


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    outdir = argv[1]
    lines = int(argv[2]) if len(argv) > 2 else 30000
    os.makedirs(outdir, exist_ok=True)
    for n, density in enumerate((0.0, 0.1, 0.3, 0.5)):
        write_program(outdir, n, lines, density)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
