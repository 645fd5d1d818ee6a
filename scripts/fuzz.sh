#!/usr/bin/env bash
# Builds the saved-state fuzzer (clang, libFuzzer, ASan, UBSan) in its own
# build folder and runs it for a bounded time on a seed corpus of states saved
# by real instances. Exits non-zero when the fuzzer finds anything; the input
# that failed is kept in the build folder's fuzz-artifacts/.
#   VELMARINO_FUZZ_SECONDS   run time (default 120)
#   VELMARINO_FUZZ_BUILD_DIR build folder (default build-fuzz)
#   VELMARINO_BUILD_LOCK     a lock file to hold while building (optional)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_dependencies.sh

build_dir=${VELMARINO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${VELMARINO_FUZZ_SECONDS:-120}
lock=()
if [ -n "${VELMARINO_BUILD_LOCK:-}" ]; then
    lock=(flock "$VELMARINO_BUILD_LOCK")
fi

CC=clang-22 CXX=clang++-22 cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMARINO_FUZZ=ON -DVELMARINO_BUILD_TESTS=OFF -DVELMARINO_BUILD_BENCHMARKS=OFF -DVELMARINO_BUILD_HOST=OFF
"${lock[@]}" cmake --build "$build_dir" --target velmarino_state_fuzzer velmarino_state_seeds

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts"

"$build_dir/tests/fuzz/velmarino_state_seeds" "$work/corpus"

status=0
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
"$build_dir/tests/fuzz/velmarino_state_fuzzer" \
    -max_total_time="$seconds" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
    -dict=tests/fuzz/saved_state.dict -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$work/corpus" || status=$?

if [ "$status" -ne 0 ]; then
    echo "fuzz: the fuzzer found a failing input (exit $status); see $artifacts/" >&2
fi
exit "$status"
