#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks, builds everything (all six editions, tests,
# benchmarks, tools) and runs every test: the Release tree, then the sanitizer-labelled tests
# again under AddressSanitizer+UndefinedBehaviorSanitizer and under ThreadSanitizer.
# Exits non-zero when any test fails.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

source "$here/tools/packages.sh"
install_packages "${build_packages[@]}" "${test_packages[@]}"

step() { printf '\n=== %s (%s)\n' "$1" "$(date +%T)"; }

step "Release build"
cmake -S "$here" -B "$here/build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$here/build" --parallel "$jobs"

step "Release tests"
ctest --test-dir "$here/build" --output-on-failure --timeout 1200

for sanitizer in address thread; do
    dir="$here/build-$sanitizer"
    step "$sanitizer sanitizer build"
    # -O1 with line tables keeps the instrumented framework build short and the reports readable.
    cmake -S "$here" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALUSTRA_SANITIZER="$sanitizer" \
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
          -DKALUSTRA_ALL_EDITIONS=OFF -DKALUSTRA_EXTRA_EDITIONS=-1 -DKALUSTRA_BUILD_BENCH=OFF
    cmake --build "$dir" --parallel "$jobs" --target sanitize_tests

    step "$sanitizer sanitizer tests"
    # The state fuzzer and the other single-threaded tests run under AddressSanitizer only.
    exclude=()
    [ "$sanitizer" = thread ] && exclude=(-LE 'fuzz|single_threaded')
    # GCC 12's sanitizer runtime records each thread's dynamic thread-local blocks (those of the
    # plug-in bundles the host tests load) for LeakSanitizer. When such a block lands 16 bytes past
    # a page boundary, it takes the bytes in front of it for a glibc header, records a range of
    # garbage ("glibc >=2.19 suspected" at verbosity=2), and LeakSanitizer's check at exit crashes
    # on it ("Tracer caught signal 11"), at random. Without that recording, dynamic thread-local
    # memory is no root for the leak check: that can add leak reports, never hide one.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" \
        ctest --test-dir "$dir" --output-on-failure --timeout 1800 -L sanitize "${exclude[@]}"
done

step "All tests passed"
