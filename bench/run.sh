#!/usr/bin/env bash
# Benchmark: tevasm against the host's GNU assembler on generated sources of
# 10K, 100K and 1M lines, every output on, the two tools alternating.
#
#   bash bench/run.sh            (ROUNDS=5 by default; BENCH_BUILD to use another build dir)
#
# Prints lines per second, the median ratio tevasm/as per size, time(1M)/time(100K)
# and the peak resident memory of every run, then checks the three targets;
# the exit status is 1 when a target is missed.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BENCH_BUILD:-$root/build-bench}
out=$here/out
rounds=${ROUNDS:-5}
sizes=(10000 100000 1000000)

need_package() {
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo=sudo
    $sudo apt-get update -qq && $sudo apt-get install -y -qq "$@"
}
[ -x /usr/bin/time ] || need_package time
command -v as >/dev/null || need_package binutils
command -v python3 >/dev/null || need_package python3

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target tevasm -j 4 >/dev/null
tevasm=$build/cli/tevasm

mkdir -p "$out"
python3 "$here/gen_sources.py" "$out" "${sizes[@]}"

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
            measure as "$size" - as -a="$n.s.lst" -o "$n.o" "$n.s"
        done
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

sizes = sorted({k[1] for k in runs})
formats = ["-i", "-m", "-g"]
med = lambda key: statistics.median(runs[key])

print()
print(f"{'tool':8} {'lines':>8} {'format':>6} {'median s':>9} {'lines/s':>11} {'peak RSS MiB (each run)'}")
for size in sizes:
    for tool, fmts in (("tevasm", formats), ("as", ["-"])):
        for fmt in fmts:
            key = (tool, size, fmt)
            t = med(key)
            mib = " ".join(f"{kb / 1024:.1f}" for kb in rss[key])
            print(f"{tool:8} {size:8d} {fmt:>6} {t:9.4f} {size / t:11.0f} {mib}")

print()
print("median ratio tevasm/as per size (all formats, and per format -i -m -g):")
for size in sizes:
    tev = statistics.median(sum((runs[("tevasm", size, f)] for f in formats), []))
    gas = med(("as", size, "-"))
    per = " ".join(f"{med(('tevasm', size, f)) / gas:.3f}" for f in formats)
    print(f"  {size:8d} lines: {tev / gas:.3f}   ({per})")

big, mid = 1000000, 100000
ok = True
if big in sizes and mid in sizes:
    both = lambda s: statistics.median(sum((runs[("tevasm", s, f)] for f in formats), []))
    scale = both(big) / both(mid)
    per = " ".join(f"{med(('tevasm', big, f)) / med(('tevasm', mid, f)):.2f}" for f in formats)
    ratio = statistics.median(sum((runs[("tevasm", big, f)] for f in formats), [])) / med(("as", big, "-"))
    peak = max(max(rss[("tevasm", big, f)]) for f in formats) / 1024
    print(f"\ntime(1M)/time(100K) for tevasm: {scale:.2f}   ({per})")
    print(f"peak RSS of tevasm at 1M lines: {peak:.1f} MiB")
    print()
    for text, good in (
        (f"ratio tevasm/as at 1M lines {ratio:.3f} <= 0.5", ratio <= 0.5),
        (f"time(1M)/time(100K) {scale:.2f} <= 11", scale <= 11),
        (f"peak RSS at 1M lines {peak:.1f} MiB <= 64 MiB", peak <= 64),
    ):
        print(("PASS  " if good else "FAIL  ") + text)
        ok = ok and good
sys.exit(0 if ok else 1)
EOF
