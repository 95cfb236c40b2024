#!/usr/bin/env bash
# Benchmark: tevasm against the host's GNU assembler and against the input/output
# floor, on generated sources of every shape, every output on, the tools
# alternating round by round.
#
#   bash bench/run.sh            (ROUNDS=5 by default; BENCH_BUILD to use another build dir)
#
# Shapes (bench/gen_sources.py): normal at 10K, 100K and 1M lines; dense (a
# statement on every line, four files) at 100K and 1M; wide (more than 512K
# words, no .device: the Intel HEX writer's large-image path) at 1M; few symbols
# at 100K and 1M, whose memory must not grow with their size.
# The reference is plain `as --32 -o` on the x86 twin of each source; `as --32 -a`
# (with a listing) is timed for the normal shape too. The floor (bench/floor.cpp)
# reads each source twice and writes the bytes of tevasm's outputs, with large
# read() and write() calls and nothing else; it reports the time of that part, which
# leaves out what every timed command here costs besides its work (/usr/bin/time, the
# start and end of a process, the clock readings around them): that is added, as the
# time of a floor run that does nothing, timed as tevasm is.
# Prints median times, lines per second, the ratios, time(1M)/time(100K) and the
# peak resident memory of every run, then checks the targets; the exit status is
# 1 when a target is missed. A plain Release build (no profile) is timed beside the
# shipped one, and its ratios to `as` are printed too.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
out=$here/out
rounds=${ROUNDS:-5}
formats=(-i -m -g)

source "$root/scripts/common.sh"
ensure_packages time binutils python3 cmake g++ make

# Built as the build script builds it: profile-guided, trained on other programs than these.
TARGET=tevasm profiled_build "$build" >/dev/null
tevasm=$build/cli/tevasm
# A plain Release build beside it (BENCH_PLAIN=0 leaves it out): its ratios are
# printed for comparison, the targets are the shipped build's.
plain_build=$build-plain
tevasm_plain=
if [ "${BENCH_PLAIN:-1}" != 0 ]; then
    TARGET=tevasm configure_and_build "$plain_build" -DCMAKE_BUILD_TYPE=Release -DTEVASM_TESTS=OFF >/dev/null
    tevasm_plain=$plain_build/cli/tevasm
fi

mkdir -p "$out"
g++ -std=c++20 -O2 -o "$out/floor" "$here/floor.cpp"
python3 "$here/gen_sources.py" "$out" 10000 100000 1000000
python3 "$here/gen_sources.py" --dense "$out" 100000 1000000
python3 "$here/gen_sources.py" --wide "$out" 1000000
python3 "$here/gen_sources.py" --few "$out" 100000 1000000

# shape:size pairs and the file names of each.
runs_of=(normal:10000 normal:100000 normal:1000000 dense:100000 dense:1000000 wide:1000000
         few:100000 few:1000000)
name_of() {
    local shape=$1 size=$2
    [ "$shape" = normal ] && echo "bench_$((size / 1000))k" || echo "bench_${shape}_$((size / 1000))k"
}
# Every file the run reads: the main source and its includes.
sources_of() {
    local n=$1
    echo "$n.asm" bench_defs.inc
    ls "$n"_[0-9].inc 2>/dev/null || true
}

results=$out/results.tsv
: >"$results"

# One timed run: tool, shape, size, format, then the command. Wall time in
# nanoseconds around /usr/bin/time, which reports the peak resident set (of the largest
# process) and the processor time of all of them; a tool that prints its own seconds
# (the floor) is taken at its word.
measure() {
    local tool=$1 shape=$2 size=$3 format=$4
    shift 4
    local stats=$out/time.txt t0 t1 rc=0
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$stats" "$@" >"$out/stdout.txt" 2>"$out/stderr.txt" || rc=$?
    t1=$(date +%s%N)
    if [ "$rc" -ne 0 ]; then
        echo "FAILED ($rc): $*" >&2
        tail -n 20 "$out/stdout.txt" "$out/stderr.txt" >&2
        exit 2
    fi
    local rss cpu ns=$((t1 - t0))
    rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$stats")
    cpu=$(awk -F: '/User time|System time/ {s += $2} END {printf "%.3f", s}' "$stats")
    [ "$tool" = floor ] && ns=$(awk '{printf "%d", $1 * 1e9}' "$out/stdout.txt")
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$tool" "$shape" "$size" "$format" "$ns" "$rss" "$cpu" >>"$results"
}

cd "$out"
# The floor writes the bytes of tevasm's own outputs: one reference run per source and format.
mkdir -p ref
for run in "${runs_of[@]}"; do
    shape=${run%:*} size=${run#*:} n=$(name_of "${run%:*}" "${run#*:}")
    for format in "${formats[@]}"; do
        "$tevasm" "$format" "$n.asm" "$n.lst" "$n.rom" >/dev/null 2>&1
        dir=ref/$n$format
        mkdir -p "$dir"
        for suffix in lst rom obj eep; do [ -f "$n.$suffix" ] && mv "$n.$suffix" "$dir/"; done
    done
done

floor_args() {  # name format: the floor's arguments
    local n=$1 dir=ref/$1$2 suffix
    sources_of "$n"
    echo --
    for suffix in lst rom obj eep; do [ -f "$dir/$n.$suffix" ] && echo "$dir/$n.$suffix" "floor.$suffix"; done
    return 0
}

for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds"
    for run in "${runs_of[@]}"; do
        shape=${run%:*} size=${run#*:} n=$(name_of "${run%:*}" "${run#*:}")
        # The formats take turns at coming first after the shape before (after `as -a`
        # above all, whose half a gigabyte leaves the next run to start cold).
        turn=$((round % ${#formats[@]}))
        for format in "${formats[@]:turn}" "${formats[@]:0:turn}"; do
            measure tevasm "$shape" "$size" "$format" "$tevasm" "$format" "$n.asm" "$n.lst" "$n.rom"
            # The shipped build with pass 2 in one process, as on a machine of fewer than eight processors.
            measure one "$shape" "$size" "$format" env TEVASM_JOBS=1 "$tevasm" "$format" "$n.asm" "$n.lst" "$n.rom"
            [ -n "$tevasm_plain" ] &&
                measure plain "$shape" "$size" "$format" "$tevasm_plain" "$format" "$n.asm" "$n.lst" "$n.rom"
            measure as "$shape" "$size" - as --32 -o "$n.o" "$n.s"
            # shellcheck disable=SC2046
            measure floor "$shape" "$size" "$format" ./floor $(floor_args "$n" "$format")
            measure floor-null - 0 - ./floor --
        done
        [ "$shape" = normal ] && measure as-a "$shape" "$size" - as --32 -a="$n.s.lst" -o "$n.o" "$n.s"
    done
done

python3 - "$results" <<'PYEOF'
import collections, statistics, sys

runs = collections.defaultdict(list)
rss = collections.defaultdict(list)
cpu = collections.defaultdict(list)
for line in open(sys.argv[1]):
    tool, shape, size, fmt, ns, kb, seconds = line.split("\t")
    key = (tool, shape, int(size), fmt)
    runs[key].append(int(ns) / 1e9)
    rss[key].append(int(kb))
    cpu[key].append(float(seconds))

formats = ["-i", "-m", "-g"]
shapes = ["normal", "dense", "wide", "few"]
med = lambda key: statistics.median(runs[key])
# A process that starts and ends, timed as every command here is: part of the floor.
null = med(("floor-null", "-", 0, "-"))
# The floor's work and that, or its work alone.
floor_of = lambda shape, size, f: med(("floor", shape, size, f)) + null
sizes_of = lambda shape: sorted({k[2] for k in runs if k[1] == shape})
peak = lambda key: max(rss[key]) / 1024


def ratios(tool, shape, size, against, digits):
    """The tool's median over the reference's, for each format: the floor is timed per
    format (its work, or with "floor-work" its work alone), the x86 assembler once."""
    def ref(f):
        if against == "floor":
            return floor_of(shape, size, f)
        if against == "floor-work":
            return med(("floor", shape, size, f))
        return med((against, shape, size, "-"))
    return " ".join(f"{med((tool, shape, size, f)) / ref(f):.{digits}f}" for f in formats)


print()
print(f"{'tool':7} {'shape':7} {'lines':>8} {'format':>6} {'median s':>9} {'lines/s':>11} {'peak RSS MiB (each run)'}")
order = {s: i for i, s in enumerate(shapes)}
for key in sorted(runs, key=lambda k: (order.get(k[1], len(shapes)), k[2], k[0], k[3])):
    t = med(key)
    mib = " ".join(f"{kb / 1024:.1f}" for kb in rss[key]) if not key[0].startswith("floor") else ""
    print(f"{key[0]:7} {key[1]:7} {key[2]:8d} {key[3]:>6} {t:9.4f} {key[2] / t:11.0f} {mib}")
print(f"the floor is its work (rows 'floor') plus {null * 1000:.1f} ms, the median of a floor run "
      "that does nothing (rows 'floor-null'), timed as tevasm is")

print()
print("median ratios per shape and size for -i -m -g: tevasm/(as --32 -o), tevasm/floor")
for shape in shapes:
    for size in sizes_of(shape):
        extra = ""
        if ("as-a", shape, size, "-") in runs:
            extra = "   against as -a: " + ratios("tevasm", shape, size, "as-a", 3)
        print(f"  {shape:6} {size:8d} lines: {ratios('tevasm', shape, size, 'as', 3)}   "
              f"against the floor: {ratios('tevasm', shape, size, 'floor', 2)} "
              f"(its work alone: {ratios('tevasm', shape, size, 'floor-work', 2)}){extra}")
if any(k[0] == "plain" for k in runs):
    print()
    print("the plain Release build (no profile), median ratios for -i -m -g: plain/(as --32 -o)")
    for shape in shapes:
        for size in sizes_of(shape):
            print(f"  {shape:6} {size:8d} lines: {ratios('plain', shape, size, 'as', 3)}")

# Pass 2 in one process, and the processor time of every process of a run beside its
# wall time: the chunks of pass 2 spend more of it, on more processors.
mcpu = lambda key: statistics.median(cpu[key])
print()
print("pass 2 in one process (TEVASM_JOBS=1), median ratios for -i -m -g: against as --32 -o, against the floor")
for shape in shapes:
    for size in sizes_of(shape):
        print(f"  {shape:6} {size:8d} lines: {ratios('one', shape, size, 'as', 3)}   "
              f"against the floor: {ratios('one', shape, size, 'floor', 2)}")
print()
print("processor seconds (user + system, all processes), median, -i: tevasm, pass 2 in one process, as --32 -o")
for shape in shapes:
    for size in sizes_of(shape):
        print(f"  {shape:6} {size:8d} lines: {mcpu(('tevasm', shape, size, '-i')):.3f} {mcpu(('one', shape, size, '-i')):.3f} "
              f"{mcpu(('as', shape, size, '-')):.3f}")

big, mid = 1000000, 100000
checks = []
for shape in shapes:
    gas = med(("as", shape, big, "-"))
    for f in formats:
        t = med(("tevasm", shape, big, f))
        checks.append((f"{shape} {f}: tevasm/as at 1M lines {t / gas:.3f} <= 0.25", t / gas <= 0.25))
        floor = floor_of(shape, big, f)
        checks.append((f"{shape} {f}: tevasm/floor at 1M lines {t / floor:.2f} <= 2.5", t / floor <= 2.5))
for shape in ("normal", "dense"):
    for f in formats:
        scale = med(("tevasm", shape, big, f)) / med(("tevasm", shape, mid, f))
        checks.append((f"{shape} {f}: time(1M)/time(100K) {scale:.2f} <= 10.5", scale <= 10.5))
top = max(peak(("tevasm", s, big, f)) for s in shapes for f in formats)
few_big, few_mid = peak(("tevasm", "few", big, "-i")), peak(("tevasm", "few", mid, "-i"))
normal_mid = peak(("tevasm", "normal", mid, "-i"))
checks += [
    (f"peak RSS at 1M lines, every shape {top:.1f} MiB <= 32 MiB", top <= 32),
    (f"few-symbols source at 1M lines {few_big:.1f} MiB <= 1.1 x the 100K-line benchmark's {normal_mid:.1f} MiB",
     few_big <= 1.1 * normal_mid),
]
print()
ok = True
for text, good in checks:
    print(("PASS  " if good else "FAIL  ") + text)
    ok = ok and good
sys.exit(0 if ok else 1)
PYEOF
