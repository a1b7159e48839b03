#!/bin/sh
# Builds the benchmarks in Release into build-bench and runs them.
# Usage: bench/run.sh [NAME] [disk-dir [tmpfs-dir]]
#   NAME is a benchmark without "_bench" (read_directory, ...); without it every
#   benchmark runs in turn. Directories default to /var/tmp and /dev/shm.
#   startup runs the Release vormix in tmux on disk-dir only.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORMIX_BENCH=ON >/dev/null
ninja -C "$root/build-bench" -j2
names=""
if [ $# -gt 0 ] && [ -f "$root/bench/$1_bench.cpp" ]; then
    names=$1
    shift
else
    for f in "$root"/bench/*_bench.cpp; do
        n=$(basename "$f" _bench.cpp)
        names="$names $n"
    done
fi
status=0
for n in $names; do
    echo "== $n"
    "$root/build-bench/bench/${n}_bench" "$@" || status=1
done
exit $status
