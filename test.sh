#!/usr/bin/env bash
# Builds every test with AddressSanitizer and UndefinedBehaviorSanitizer, runs them with
# CTest, then runs each fuzz target for a short while. Installs what it needs first.
set -uo pipefail
cd "$(dirname "$0")"

packages=(g++ cmake ninja-build pkg-config googletest libgtest-dev tmux zip unzip arj lhasa
          jlha-utils libvterm-dev clang libclang-rt-14-dev procps)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    if [ "$(id -u)" -ne 0 ]; then
        echo "The tests need: sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null || exit 1
fi

jobs=$(nproc)
# The benchmarks are built too (not run), so that a change cannot leave them behind.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVORMIX_TESTS=ON -DVORMIX_SANITIZE=ON \
    -DVORMIX_BENCH=ON || exit 1
ninja -C build-test -j "$jobs" || exit 1

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
(cd build-test && ctest --output-on-failure -j "$jobs") || status=1

# State that leaks from one test into another shows when each binary runs its tests
# twice in a shuffled order.
for binary in build-test/tests/*_tests; do
    [ -f "$binary" ] && [ -x "$binary" ] || continue
    echo "repeating $(basename "$binary") shuffled"
    if ! "$binary" --gtest_repeat=2 --gtest_shuffle --gtest_brief=1 >"$binary.repeat.log" 2>&1; then
        echo "FAILED on repeat: $(basename "$binary")"; tail -n 40 "$binary.repeat.log"; status=1
    fi
done

# Fuzzing: a clang build of each libFuzzer target, about 30 seconds each. Each run starts
# from the target's seeds in tests/fuzz/corpus/<target>/, copied to a scratch corpus (the
# repository's corpus is never written); what a run finds goes to build-fuzz/artifacts/.
if [ "${VORMIX_SKIP_FUZZ:-0}" != 1 ]; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVORMIX_FUZZ=ON >/dev/null || exit 1
    ninja -C build-fuzz -j "$jobs" || exit 1
    mkdir -p build-fuzz/artifacts
    for target in build-fuzz/tests/fuzz/fuzz_*; do
        [ -f "$target" ] && [ -x "$target" ] || continue
        name=$(basename "$target")
        seeds=tests/fuzz/corpus/$name
        if [ ! -d "$seeds" ] || [ -z "$(ls -A "$seeds")" ]; then
            echo "FUZZ FAILURE in $name: no seeds in $seeds"; status=1; continue
        fi
        corpus=build-fuzz/corpus/$name
        rm -rf "$corpus" && mkdir -p "$corpus" && cp -- "$seeds"/* "$corpus"/ || exit 1
        echo "fuzzing $name for ${VORMIX_FUZZ_SECONDS:-30} s"
        if ! "$target" -max_total_time="${VORMIX_FUZZ_SECONDS:-30}" -print_final_stats=0 \
             -artifact_prefix="build-fuzz/artifacts/$name-" "$corpus" >"build-fuzz/$name.log" 2>&1; then
            echo "FUZZ FAILURE in $name (input in build-fuzz/artifacts/):"; tail -n 40 "build-fuzz/$name.log"
            status=1
        fi
    done
fi
exit $status
