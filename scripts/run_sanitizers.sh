#!/usr/bin/env bash
# Builds the concurrent-editing stress test under ThreadSanitizer (gcc) and
# RealtimeSanitizer (clang 22) and runs both; any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_dependencies.sh

seconds=${VELMARINO_STRESS_SECONDS:-10}
common=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMARINO_BUILD_HOST=OFF -DVELMARINO_BUILD_BENCHMARKS=OFF)

echo "== ThreadSanitizer"
cmake -S . -B build-tsan "${common[@]}" -DVELMARINO_TSAN=ON
cmake --build build-tsan --target velmarino_stress_tests
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" VELMARINO_STRESS_SECONDS=$seconds \
    build-tsan/tests/stress/velmarino_stress_tests

echo "== RealtimeSanitizer"
# The suppressions match symbolised frames: without clang's own symbolizer the
# runtime cannot name the frames and every suppressed call would be reported
# as a real-time violation. Stop with that reason instead.
symbolizer=/usr/bin/llvm-symbolizer-22
if [ ! -x "$symbolizer" ]; then
    echo "run_sanitizers: $symbolizer is missing (Debian package llvm-22); RealtimeSanitizer's suppressions need it" >&2
    exit 2
fi
CC=clang-22 CXX=clang++-22 cmake -S . -B build-rtsan "${common[@]}" -DVELMARINO_RTSAN=ON
cmake --build build-rtsan --target velmarino_stress_tests
RTSAN_OPTIONS="halt_on_error=1 external_symbolizer_path=$symbolizer suppressions=$PWD/tests/stress/rtsan.supp" VELMARINO_STRESS_SECONDS=$seconds \
    build-rtsan/tests/stress/velmarino_stress_tests
