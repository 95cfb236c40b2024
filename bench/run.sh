#!/usr/bin/env bash
# Benchmark: tevasm against the host's GNU assembler on generated sources of
# 10K, 100K and 1M lines, every output on, the tools alternating round by round.
#
#   bash bench/run.sh            (ROUNDS=5 by default; BENCH_BUILD to use another build dir)
#
# The reference is plain `as --32 -o` on the x86 twin of each source; `as --32 -a`
# (with a listing) is timed and reported too. Also timed: the wide 1M-line source
# (more than 512K words, no .device: the Intel HEX writer's large-image path) and
# the few-symbols sources, whose memory must not grow with their size.
# Prints median times, lines per second, the ratios, time(1M)/time(100K) and the
# peak resident memory of every run, then checks the targets; the exit status is
# 1 when a target is missed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
out=$here/out
rounds=${ROUNDS:-5}
sizes=(10000 100000 1000000)

source "$root/scripts/common.sh"
ensure_packages time binutils python3 cmake g++ make

# Built as the build script builds it: profile-guided, trained on other programs than these.
TARGET=tevasm profiled_build "$build" >/dev/null
tevasm=$build/cli/tevasm

mkdir -p "$out"
python3 "$here/gen_sources.py" "$out" "${sizes[@]}"
python3 "$here/gen_sources.py" --wide "$out" 1000000
python3 "$here/gen_sources.py" --few "$out" 100000 1000000

name_of() { echo "bench_$(($1 / 1000))k"; }
results=$out/results.tsv
: >"$results"

# One timed run: tool, size, format, then the command. Wall time in nanoseconds
# around /usr/bin/time, which reports the peak resident set.
measure() {
    local tool=$1 size=$2 format=$3
    shift 3
    local stats=$out/time.txt t0 t1 rc=0
    t0=$(date +%s%N)
    /usr/bin/time -v -o "$stats" "$@" >"$out/stdout.txt" 2>"$out/stderr.txt" || rc=$?
    t1=$(date +%s%N)
    if [ "$rc" -ne 0 ]; then
        echo "FAILED ($rc): $*" >&2
        tail -n 20 "$out/stdout.txt" "$out/stderr.txt" >&2
        exit 2
    fi
    local rss
    rss=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$stats")
    printf '%s\t%s\t%s\t%s\t%s\n' "$tool" "$size" "$format" "$((t1 - t0))" "$rss" >>"$results"
}

cd "$out"
for ((round = 1; round <= rounds; ++round)); do
    echo "round $round of $rounds"
    for size in "${sizes[@]}"; do
        n=$(name_of "$size")
        for format in -i -m -g; do
            measure tevasm "$size" "$format" "$tevasm" "$format" "$n.asm" "$n.lst" "$n.rom"
            measure as "$size" - as --32 -o "$n.o" "$n.s"
        done
        measure as-a "$size" - as --32 -a="$n.s.lst" -o "$n.o" "$n.s"
    done
    for format in -i -m -g; do
        measure tevasm-wide 1000000 "$format" "$tevasm" "$format" bench_wide_1000k.asm wide.lst wide.rom
    done
    for size in 100000 1000000; do
        n=bench_few_$((size / 1000))k
        measure tevasm-few "$size" -i "$tevasm" -i "$n.asm" "$n.lst" "$n.rom"
    done
done

python3 - "$results" <<'EOF'
import collections, statistics, sys

runs = collections.defaultdict(list)
rss = collections.defaultdict(list)
for line in open(sys.argv[1]):
    tool, size, fmt, ns, kb = line.split("\t")
    key = (tool, int(size), fmt)
    runs[key].append(int(ns) / 1e9)
    rss[key].append(int(kb))

formats = ["-i", "-m", "-g"]
med = lambda key: statistics.median(runs[key])
peak = lambda key: max(rss[key]) / 1024

print()
print(f"{'tool':12} {'lines':>8} {'format':>6} {'median s':>9} {'lines/s':>11} {'peak RSS MiB (each run)'}")
for key in sorted(runs, key=lambda k: (k[1], k[0], k[2])):
    t = med(key)
    mib = " ".join(f"{kb / 1024:.1f}" for kb in rss[key])
    print(f"{key[0]:12} {key[1]:8d} {key[2]:>6} {t:9.4f} {key[1] / t:11.0f} {mib}")

sizes = sorted({k[1] for k in runs if k[0] == "tevasm"})
print()
print("median ratio tevasm/(as --32 -o) per size for -i -m -g, and tevasm/(as --32 -a):")
for size in sizes:
    gas, gas_a = med(("as", size, "-")), med(("as-a", size, "-"))
    plain = " ".join(f"{med(('tevasm', size, f)) / gas:.3f}" for f in formats)
    listing = " ".join(f"{med(('tevasm', size, f)) / gas_a:.3f}" for f in formats)
    print(f"  {size:8d} lines: {plain}   against as -a: {listing}")

big, mid = 1000000, 100000
ok = True
if big in sizes and mid in sizes:
    gas = med(("as", big, "-"))
    ratio = {f: med(("tevasm", big, f)) / gas for f in formats}
    scale = {f: med(("tevasm", big, f)) / med(("tevasm", mid, f)) for f in formats}
    top = max(peak(("tevasm", big, f)) for f in formats)
    wide = max(peak(("tevasm-wide", big, f)) for f in formats)
    few_big, few_mid = peak(("tevasm-few", big, "-i")), peak(("tevasm-few", mid, "-i"))
    normal_mid = peak(("tevasm", mid, "-i"))
    print()
    print("time(1M)/time(100K) for tevasm -i -m -g: " + " ".join(f"{scale[f]:.2f}" for f in formats))
    print(f"peak RSS at 1M lines: {top:.1f} MiB; the wide source {wide:.1f} MiB")
    print(f"peak RSS of the few-symbols source: {few_mid:.1f} MiB at 100K lines, {few_big:.1f} MiB at 1M lines"
          f" (the 100K-line benchmark: {normal_mid:.1f} MiB)")
    print()
    checks = [(f"ratio tevasm {f}/as at 1M lines {ratio[f]:.3f} <= 0.25", ratio[f] <= 0.25) for f in formats]
    checks += [(f"time(1M)/time(100K) {f} {scale[f]:.2f} <= 10.5", scale[f] <= 10.5) for f in formats]
    checks += [
        (f"peak RSS at 1M lines {max(top, wide):.1f} MiB <= 32 MiB", max(top, wide) <= 32),
        (f"few-symbols source at 1M lines {few_big:.1f} MiB <= 1.1 x the 100K-line benchmark's {normal_mid:.1f} MiB",
         few_big <= 1.1 * normal_mid),
    ]
    for text, good in checks:
        print(("PASS  " if good else "FAIL  ") + text)
        ok = ok and good
sys.exit(0 if ok else 1)
EOF
