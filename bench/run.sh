#!/bin/sh
# Builds the benchmarks in Release into build-bench and runs them.
# Usage: bench/run.sh [disk-dir [tmpfs-dir]]   (defaults: /var/tmp and /dev/shm)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORMIX_BENCH=ON >/dev/null
ninja -C "$root/build-bench" -j2 read_directory_bench
exec "$root/build-bench/bench/read_directory_bench" "$@"
