#!/usr/bin/env python3
"""Writes the benchmark sources: for each line count, a TEV program with its
include file and a 32-bit x86 program for the host's `as --32` with the same
number of instruction lines and labels.

    gen_sources.py OUTDIR [LINES ...]      (default: 10000 100000 1000000)
    gen_sources.py --wide OUTDIR [LINES ...]
    gen_sources.py --few OUTDIR [LINES ...]
    gen_sources.py --dense OUTDIR [LINES ...]

Each TEV source is a main file bench_<n>.asm and the include file bench_defs.inc
(names, register aliases and macros). The program is a vector table, a reset
routine and a chain of 40-line steps; each step defines one .equ constant and
three labels (one distinct symbol per ten lines), assigns a .set variable, calls
a macro with a local label, runs through every operand class in turn and ends
with a .db or .dw table; every fourth step also puts data in the EEPROM.
This code stays below 512K words, within the reach of every image format.

--wide writes bench_wide_<n>.asm: the steps' notes are code, so that 1M lines
give more than 512K words (more than 1 MiB of image) with no .device.
--few writes bench_few_<n>.asm: the same steps without labels or constants of
their own, so that the source defines a few dozen symbols whatever its size.
Their x86 twins (bench_wide_<n>.s, bench_few_<n>.s) have the same instruction
and data lines.
--dense writes bench_dense_<n>.asm with three include files bench_dense_<n>_<p>.inc
and their x86 twins: a statement on every line (labels every ten lines, an .equ
with an expression every ten, a macro call every 35, operands of every class
with the constants in their expressions) and almost no comments or blank lines.
"""

import os
import re
import sys

BLOCK_LINES = 40

# One line per operand class, rotated through the steps; {k} is the step number.
# Operands stay inside their fields for every k.
ROTATION = [
    "add   r{a}, r{b}",
    "adc   r{b}, r{a}",
    "sub   r{a}, r{c}",
    "subi  r{h}, low(K{k})",
    "sbci  r{h}, high(K{k} * {m})",
    "and   r{a}, r{b}",
    "andi  r{h}, ~K{k} & 0xff",
    "ori   r{h}, (1 << {bit}) | 0x{x:02x}",
    "eor   r{c}, r{a}",
    "cp    r{a}, r{b}",
    "cpc   r{b}, r{c}",
    "cpi   r{h}, {x}",
    "cpse  r{a}, r{c}",
    "mov   r{c}, r{b}",
    "inc   r{a}",
    "dec   r{b}",
    "com   r{c}",
    "neg   r{a}",
    "swap  r{b}",
    "asr   r{c}",
    "lsr   r{a}",
    "ror   r{b}",
    "lsl   r{c}",
    "rol   r{a}",
    "tst   r{b}",
    "clr   r{c}",
    "ser   r{h}",
    "sbr   r{h}, 0x{x:02x}",
    "cbr   r{h}, $0f",
    "muls  r{h}, r{h2}",
    "mulsu r{mid}, r{mid2}",
    "fmul  r{mid2}, r{mid}",
    "fmuls r{mid}, r{mid}",
    "fmulsu r{mid2}, r{mid2}",
    "mul   r{a}, r{b}",
    "movw  r{e}, r{e2}",
    "movw  r{e1}:r{e}, r{e3}:r{e2}",
    "adiw  r25:r24, {k6}",
    "sbiw  r{w}, 0b{bin}",
    "in    r{a}, IO_PINB",
    "out   IO_PORTB, r{b}",
    "sbi   IO_DDRB, {bit}",
    "cbi   IO_PORTB, {bit}",
    "sbic  IO_PINB, {bit}",
    "bst   r{a}, {bit}",
    "bld   r{b}, {bit}",
    "sbrc  r{c}, {bit}",
    "bset  {bit}",
    "bclr  {bit}",
    "brbc  {bit}, l{k}",
    "brbs  1, f{k}",
    "brcs  l{k}",
    "brpl  f{k}",
    "ld    r{a}, X+",
    "ld    r{b}, -Y",
    "ld    r{c}, Z",
    "st    X, r{a}",
    "st    Y+, r{b}",
    "st    -Z, r{c}",
    "ldd   r{a}, Y+{q}",
    "ldd   r{b}, Z+{q}",
    "std   Y+{q}, r{c}",
    "std   Z+{q}, r{a}",
    "lpm",
    "lpm   r{a}, Z+",
    "elpm  r{b}, Z",
    "sec",
    "clc",
    "sei",
    "clt",
    "nop",
    "wdr",
    "sleep",
    "rcall f{k}",
]

# The x86 counterpart of each rotation line: an instruction of the same weight.
ROTATION_X86 = [
    "addl  %ebx, %eax",
    "adcl  %eax, %ebx",
    "subl  %ecx, %eax",
    "subl  $(K{k} & 0xff), %edx",
    "sbbl  $((K{k} * {m}) >> 8 & 0xff), %edx",
    "andl  %ebx, %eax",
    "andl  $(~K{k} & 0xff), %edx",
    "orl   $((1 << {bit}) | 0x{x:02x}), %edx",
    "xorl  %eax, %ecx",
    "cmpl  %ebx, %eax",
    "sbbl  %ecx, %ebx",
    "cmpl  ${x}, %edx",
    "cmpl  %ecx, %eax",
    "movl  %ebx, %ecx",
    "incl  %eax",
    "decl  %ebx",
    "notl  %ecx",
    "negl  %eax",
    "bswap %ebx",
    "sarl  $1, %ecx",
    "shrl  $1, %eax",
    "rcrl  $1, %ebx",
    "shll  $1, %ecx",
    "rcll  $1, %eax",
    "testl %ebx, %ebx",
    "xorl  %ecx, %ecx",
    "movl  $0xff, %edx",
    "orl   $0x{x:02x}, %edx",
    "andl  $0xf0, %edx",
    "imull %esi, %edx",
    "imull %edi, %esi",
    "imull %esi, %edi",
    "imull %esi, %esi",
    "imull %edi, %edi",
    "imull %ebx, %eax",
    "movl  %esi, %edi",
    "movl  %edi, %esi",
    "addl  ${k6}, %esi",
    "subl  $0b{bin}, %edi",
    "inb   $0x16, %al",
    "outb  %al, $0x18",
    "btsl  ${bit}, %esi",
    "btrl  ${bit}, %esi",
    "btl   ${bit}, %edi",
    "btl   ${bit}, %eax",
    "btsl  ${bit}, %ebx",
    "btl   ${bit}, %ecx",
    "stc",
    "clc",
    "jnc   l{k}",
    "je    f{k}",
    "jc    l{k}",
    "jns   f{k}",
    "movb  (%esi), %al",
    "movb  -1(%edi), %bl",
    "movb  (%ebp), %cl",
    "movb  %al, (%esi)",
    "movb  %bl, 1(%edi)",
    "movb  %cl, -1(%ebp)",
    "movb  {q}(%edi), %al",
    "movb  {q}(%ebp), %bl",
    "movb  %cl, {q}(%edi)",
    "movb  %al, {q}(%ebp)",
    "lodsb",
    "movb  (%ebp), %al",
    "movb  (%edx), %bl",
    "stc",
    "clc",
    "sti",
    "cld",
    "nop",
    "pause",
    "hlt",
    "call  f{k}",
]
assert len(ROTATION) == len(ROTATION_X86)

TWO_WORD = ["call  f{p}", "lds   r20, buffer + {v}", "sts   buffer + {v}, r21", "jmp   f{p}"]
TWO_WORD_X86 = ["call  f{p}", "movl  buffer + {v}, %eax", "movl  %ebx, buffer + {v}", "jmp   f{p}"]

MACRO_CALLS = ["delay {n}", "putc  r{a}", "settle {big}"]
MACRO_CALLS_X86 = ["delay {n}", "putc  %eax", "settle {big}"]

COMMENTS = [
    "the scale is applied before the limits are checked",
    "a strobe that never comes leaves the step waiting here",
    "interrupts stay enabled: the step is short",
    "r16 and r17 are scratch; r18 holds the port state",
    "the running sum lets the start-up test check the table",
    "each step sends its sample once",
]


def fields(k):
    """The operand values of step k, all within their ranges."""
    return {
        "k": k,
        "a": k % 16,
        "b": (k * 7 + 3) % 16,
        "c": (k * 5 + 9) % 32,
        "h": 16 + k % 8,
        "h2": 16 + (k * 3 + 5) % 16,
        "mid": 16 + k % 8,
        "mid2": 16 + (k * 3 + 1) % 8,
        "e": 2 * (k % 8),
        "e1": 2 * (k % 8) + 1,
        "e2": 2 * ((k * 3 + 1) % 8) + 16,
        "e3": 2 * ((k * 3 + 1) % 8) + 17,
        "w": 24 + 2 * (k % 4),
        "k6": k % 64,
        "bin": format(k % 64, "b"),
        "bit": k % 8,
        "q": k % 64,
        "x": (k * 37) % 256,
        "m": 1 + k % 5,
        "n": 1 + k % 200,
        "big": 100 + k % 60000,
        "v": k % 32,
        "p": k - 1,
    }


class Writer:
    """Two sources side by side, so their line structure stays the same."""

    def __init__(self, tev, x86, few=False):
        self.tev = tev
        self.x86 = x86
        self.lines = 0
        self.few = few

    def both(self, tev_line, x86_line):
        if self.few:
            # The few-symbols program has no labels or constants of its own: its
            # twin jumps to itself and scales by the running sum.
            x86_line = re.sub(r"\b[lf]\d+\b", ".", re.sub(r"\bK\d+\b", "acc", x86_line))
        self.tev.write(tev_line + "\n")
        self.x86.write(x86_line + "\n")
        self.lines += 1

    def comment(self, text):
        self.both(("; " + text) if text else ";", ("# " + text) if text else "#")

    def blank(self):
        self.both("", "")

    def code(self, tev_ins, x86_ins, label=None):
        if label:
            self.both(f"{label + ':':<8}{tev_ins}", f"{label + ':':<8}{x86_ins}")
        else:
            self.both(f"        {tev_ins}", f"        {x86_ins}")


DEFS_TEV = """\
; bench_defs.inc - names, register aliases and macros of the benchmark program.

.equ    IO_SPL    = 0x3d            ; stack pointer, low byte
.equ    IO_SPH    = 0x3e            ; stack pointer, high byte
.equ    IO_PINB   = 0x16            ; port B input
.equ    IO_DDRB   = 0x17            ; port B direction
.equ    IO_PORTB  = 0x18            ; port B output latch
.equ    IO_UDR    = 0x0c            ; serial data
.equ    IO_USR    = 0x0b            ; serial status
.equ    USR_TXRDY = 5               ; transmitter ready
.equ    RAMEND    = 0x045f

.def    temp  = r16
.def    count = r17
.def    XL    = r26
.def    XH    = r27

.set    acc = 0                     ; running sum of the step scales

; delay - waits about @0 * 3 cycles; uses r24.
.macro  delay
        ldi   r24, @0
dl:     dec   r24
        brne  dl
.endm

; putc - sends @0 once the transmitter is ready.
.macro  putc
wt:     sbis  IO_USR, USR_TXRDY
        rjmp  wt
        out   IO_UDR, @0
.endm

; settle - counts the 16-bit value @0 down to zero; uses r25:r24.
.macro  settle
        ldi   r24, low(@0)
        ldi   r25, high(@0)
lp:     sbiw  r25:r24, 1
        brne  lp
.endm
"""

DEFS_X86 = """\
# bench_defs.inc - names and macros of the benchmark program.

.equ    IO_SPL, 0x3d                # stack pointer, low byte
.equ    IO_SPH, 0x3e                # stack pointer, high byte
.equ    IO_PINB, 0x16               # port B input
.equ    IO_DDRB, 0x17               # port B direction
.equ    IO_PORTB, 0x18              # port B output latch
.equ    IO_UDR, 0x0c                # serial data
.equ    IO_USR, 0x0b                # serial status
.equ    USR_TXRDY, 5                # transmitter ready
.equ    RAMEND, 0x045f

.equ    temp, 16
.equ    count, 17
.equ    XL, 26
.equ    XH, 27

.set    acc, 0                      # running sum of the step scales

# delay - waits about n * 3 cycles; uses ecx.
.macro  delay n
        movl  $\\n, %ecx
dl\\@:   decl  %ecx
        jnz   dl\\@
.endm

# putc - sends the byte once the transmitter is ready.
.macro  putc reg
wt\\@:   btl   $USR_TXRDY, %edx
        jnc   wt\\@
        movl  \\reg, %edx
.endm

# settle - counts the 16-bit value n down to zero; uses ecx.
.macro  settle n
        movb  $(\\n & 0xff), %cl
        movb  $(\\n >> 8), %ch
lp\\@:   subl  $1, %ecx
        jnz   lp\\@
.endm
"""


def write_block(w, k, shape="normal"):
    f = fields(k)
    few = shape == "few"
    r = len(ROTATION)

    def rotation(j):
        tev = ROTATION[j]
        if few:
            tev = tev.replace("l{k}", "pc-4").replace("f{k}", "pc+2").replace("K{k}", "acc")
        return tev.format(**f), ROTATION_X86[j].format(**f)

    scale = "acc" if few else f"K{k}"
    w.comment("-" * 66)
    w.comment(f"step {k}: scales sample {k} by K{k} and sends it to the port;")
    w.comment(f"t{k} holds its two limits; {COMMENTS[k % len(COMMENTS)]}.")
    w.comment("-" * 66)
    if few:
        w.both(f".set    lim = {(k * 37 + 11) % 256}", f".set    lim, {(k * 37 + 11) % 256}")
    else:
        w.both(f".equ    K{k} = {(k * 37 + 11) % 256}", f".equ    K{k}, {(k * 37 + 11) % 256}")
    w.both(f".set    acc = (acc + {scale}) & 0x7fff", f".set    acc, (acc + K{k}) & 0x7fff")
    w.blank()
    w.code("push  r16", "pushl %ebx", label=None if few else f"f{k}")
    w.code(f"ldi   r16, low({scale} + {f['n']})", f"movl  $((K{k} + {f['n']}) & 0xff), %eax")
    w.code(f"ldi   r17, high({'lim' if few else f't{k}'} * 2)", f"movl  $t{k}, %ebx")
    for i in range(2):
        w.code(*rotation((3 * k + i) % r))
    w.code("in    r18, IO_PINB", "inb   $IO_PINB, %al", label=None if few else f"l{k}")
    w.code(f"sbrs  r18, {f['bit']}", f"btl   ${f['bit']}, %eax")
    w.code("rjmp  pc-2" if few else f"rjmp  l{k}", f"jmp   l{k}")
    w.code(*rotation((3 * k + 2) % r))
    w.code("brne  pc-5" if few else f"brne  l{k}", f"jne   l{k}")
    t = k % len(TWO_WORD)
    if few:
        w.code(TWO_WORD[t].replace("f{p}", "pc+2").format(**f), TWO_WORD_X86[t].format(**f))
    elif k == 0 and t in (0, 3):
        w.code("call  reset", "call  reset")
    else:
        w.code(TWO_WORD[t].format(**f), TWO_WORD_X86[t].format(**f))
    m = k % len(MACRO_CALLS)
    w.code(MACRO_CALLS[m].format(**f), MACRO_CALLS_X86[m].format(**f))
    w.code("pop   r16", "popl  %ebx")
    if k % 2:
        w.code("ret", "ret")
    else:
        w.code("rjmp  pc+1" if few else f"rjmp  f{k + 1}", f"jmp   f{k + 1}")
    w.blank()
    table = "        " if few else f"t{k}:     "
    if k % 3 == 0:
        w.both(f"{table}.db   \"s{k % 10}\"", f"t{k}:     .ascii \"s{k % 10}\"")
    elif k % 3 == 1:
        w.both(f"{table}.db   {f['x']}, low({scale} + {f['n']})", f"t{k}:     .byte {f['x']}, (K{k} + {f['n']}) & 0xff")
    else:
        w.both(f"{table}.dw   {scale} * {f['m']}", f"t{k}:     .word K{k} * {f['m']}")
    w.blank()
    # 16 lines of notes, data definitions and section changes; in a wide
    # program 15 of them are code.
    if shape == "wide":
        for i in range(14):
            w.code(*rotation((3 * k + 3 + i) % r))
        w.both(f"        .dw   {(k * 3) % 65536}, acc, {scale}, {k % 256}",
               f"        .word {(k * 3) % 65536}, acc, K{k}, {k % 256}")
        w.comment("end of step")
        return
    w.comment(f"Notes on step {k}.")
    w.comment("")
    if k % 4 == 0:
        w.comment("default limits, kept in the EEPROM")
        w.both(".eseg", ".data")
        w.both(f"        .db   {scale}, {k % 256}, \"c{k % 7}\"", f"        .byte K{k}, {k % 256}, 0x63, 0x3{k % 7}")
        w.both(f"        .dw   {(k * 3) % 65536}, acc", f"        .word {(k * 3) % 65536}, acc")
        w.both(".cseg", ".text")
    else:
        for line in (
            "The step reads the port until the strobe bit is set, then",
            "combines the sample with its scale and the running sum; the",
            "macro at its end waits for the line or the transmitter.",
            "",
            "",
        ):
            w.comment(line)
    w.blank()
    w.comment(f"K{k} is part of the running sum that the start-up")
    w.comment("test compares with the value stored in the EEPROM;")
    w.comment("a changed scale therefore needs a new EEPROM image.")
    w.blank()
    w.comment("end of step")
    w.blank()
    w.blank()
    w.blank()


def write_vectors(w):
    """The vector table, the interrupt stubs and the start of the reset routine."""
    vectors = ["reset"] + [f"irq{i}" for i in range(1, 16)]
    for v in vectors:
        w.code(f"jmp   {v}", f"jmp   {v}")
    for v in vectors[1:]:
        w.code("reti", "iret", label=v)
    w.code("ldi   r16, low(RAMEND)", "movl  $(RAMEND & 0xff), %eax", label="reset")
    w.code("out   IO_SPL, r16", "movl  %eax, %esp")
    w.code("ldi   r16, high(RAMEND)", "movl  $(RAMEND >> 8), %eax")
    w.code("out   IO_SPH, r16", "movl  %eax, %ebp")


def write_sources(outdir, total, shape="normal"):
    base = f"{total // 1000}k" if total % 1000 == 0 else f"{total}"
    name = "bench_" + base if shape == "normal" else f"bench_{shape}_{base}"
    tev_path = os.path.join(outdir, name + ".asm")
    x86_path = os.path.join(outdir, name + ".s")
    with open(tev_path, "w") as tev, open(x86_path, "w") as x86:
        w = Writer(tev, x86, few=shape == "few")
        w.lines = DEFS_TEV.count("\n")  # the include file counts towards the total
        w.comment(f"{name} - generated benchmark program of {total} lines.")
        w.both('.include "bench_defs.inc"', '.include "bench_defs.inc"')
        w.both(".listmac", "")
        w.blank()
        w.both(".dseg", ".bss")
        w.both("buffer: .byte 64                    ; samples in flight", "buffer: .skip 64")
        w.both(".cseg", ".text")
        w.both(".org    0", ".org    0")
        write_vectors(w)
        w.code("rcall pc+1" if shape == "few" else "rcall f0", "call  f0")
        w.blank()
        tail = 3
        blocks = max(0, (total - w.lines - tail) // BLOCK_LINES)
        for k in range(blocks):
            write_block(w, k, shape)
        w.code("jmp   reset", "jmp   reset", label=None if shape == "few" else f"f{blocks}")
        while w.lines < total - 2:
            w.comment("")
        w.comment("end of program")
        w.blank()
    with open(os.path.join(outdir, "bench_defs.inc"), "w") as f:
        f.write(DEFS_TEV)
    with open(os.path.join(outdir, "bench_defs_x86.inc"), "w") as f:
        f.write(DEFS_X86)
    # The x86 source includes its own definitions under the same name.
    with open(x86_path) as f:
        text = f.read()
    with open(x86_path, "w") as f:
        f.write(text.replace('.include "bench_defs.inc"', '.include "bench_defs_x86.inc"', 1))
    return tev_path, x86_path, w.lines


# The dense shape: a statement on every line, almost no comments or blank lines.
# Each 70-line block defines seven .equ constants from expressions over the ones
# before, puts a label every ten lines, calls a macro every 35 lines, writes one
# .db and one .dw table and otherwise runs through the operand classes with the
# block's constants in its operands. The program is split over a main file and
# DENSE_PARTS include files, one after the other.
DENSE_BLOCK = 70
DENSE_PARTS = 3


def dense_fields(k, i):
    f = fields(k * 7 + i)
    f["k"] = k
    return f


def write_dense_block(w, k):
    r = len(ROTATION)
    label = 0
    for i in range(DENSE_BLOCK):
        f = dense_fields(k, i)
        const = f"C{k}_{i // 10}"
        if i % 10 == 0:
            # Each constant is computed from the one before: expressions in every .equ.
            prev = f"C{k}_{i // 10 - 1}" if i else (f"C{k - 1}_6" if k else "0x35")
            expr = f"(({prev} * {f['m']} + {f['x']}) ^ ({f['bit']} << 4)) & 0xff"
            w.both(f".equ    {const} = {expr}", f".equ    {const}, {expr}")
            continue
        name = f"s{k}_{label}" if i % 10 == 1 else None
        if name:
            label += 1
        back = f"s{k}_{(i - 1) // 10}"
        ahead = f"s{k}_{(i - 1) // 10 + 1}" if i < DENSE_BLOCK - 10 else f"s{k + 1}_0"
        if i % 35 == 17:
            m = (k + i) % len(MACRO_CALLS)
            w.code(MACRO_CALLS[m].format(**f), MACRO_CALLS_X86[m].format(**f), label=name)
            continue
        if i == 33:
            w.both(f"t{k}:     .db   {f['x']}, low({const} + {f['n']}), \"d{k % 10}\"",
                   f"t{k}:     .byte {f['x']}, ({const} + {f['n']}) & 0xff, 0x64, 0x3{k % 10}")
            continue
        if i == 66:
            w.both(f"        .dw   {const} * {f['m']}, t{k} & 0xffff", f"        .long {const} * {f['m']}, t{k}")
            continue
        if i == 52:
            t = k % len(TWO_WORD)
            tev = TWO_WORD[t].replace("f{p}", back).format(**f)
            x86 = TWO_WORD_X86[t].replace("f{p}", back).format(**f)
            w.code(tev, x86, label=name)
            continue
        j = (k * 11 + i * 3) % r
        tev = ROTATION[j].replace("l{k}", back).replace("f{k}", ahead).replace("K{k}", const)
        x86 = ROTATION_X86[j].replace("l{k}", back).replace("f{k}", ahead).replace("K{k}", const)
        w.code(tev.format(**f), x86.format(**f), label=name)


def write_dense_sources(outdir, total):
    """A main file and DENSE_PARTS include files of about `total` lines in all."""
    base = f"{total // 1000}k" if total % 1000 == 0 else f"{total}"
    name = "bench_dense_" + base
    head = 45 + DENSE_PARTS  # the main file's lines before its own blocks
    blocks = max(1, (total - DEFS_TEV.count("\n") - head) // DENSE_BLOCK)
    per_part = blocks // (DENSE_PARTS + 1)
    parts = [f"{name}_{p + 1}" for p in range(DENSE_PARTS)]
    lines = DEFS_TEV.count("\n")
    k = 0
    for part in parts:
        with open(os.path.join(outdir, part + ".inc"), "w") as tev, \
                open(os.path.join(outdir, part + "_x86.inc"), "w") as x86:
            w = Writer(tev, x86)
            for _ in range(per_part):
                write_dense_block(w, k)
                k += 1
            lines += w.lines
    with open(os.path.join(outdir, name + ".asm"), "w") as tev, \
            open(os.path.join(outdir, name + ".s"), "w") as x86:
        w = Writer(tev, x86)
        w.both('.include "bench_defs.inc"', '.include "bench_defs_x86.inc"')
        w.both(".dseg", ".bss")
        w.both("buffer: .byte 64", "buffer: .skip 64")
        w.both(".cseg", ".text")
        w.both(".org    0", ".org    0")
        write_vectors(w)
        w.both(".eseg", ".data")
        w.both("        .db   0x35, 1, 2, 3", "        .byte 0x35, 1, 2, 3")
        w.both(".cseg", ".text")
        for part in parts:
            w.both(f'.include "{part}.inc"', f'.include "{part}_x86.inc"')
        while k < blocks:
            write_dense_block(w, k)
            k += 1
        w.code("jmp   reset", "jmp   reset", label=f"s{k}_0")
        lines += w.lines
    with open(os.path.join(outdir, "bench_defs.inc"), "w") as f:
        f.write(DEFS_TEV)
    with open(os.path.join(outdir, "bench_defs_x86.inc"), "w") as f:
        f.write(DEFS_X86)
    return os.path.join(outdir, name + ".asm"), os.path.join(outdir, name + ".s"), lines


def main(argv):
    args = argv[1:]
    shape = "normal"
    if args and args[0] in ("--wide", "--few", "--dense"):
        shape = args.pop(0)[2:]
    if not args:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    outdir = args[0]
    sizes = [int(a) for a in args[1:]] or [10000, 100000, 1000000]
    os.makedirs(outdir, exist_ok=True)
    for total in sizes:
        if shape == "dense":
            tev, x86, lines = write_dense_sources(outdir, total)
        else:
            tev, x86, lines = write_sources(outdir, total, shape)
        print(f"{lines:8d} lines  {tev}  {x86 or ''}".rstrip())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
