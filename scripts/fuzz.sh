#!/usr/bin/env bash
# Builds the saved-state fuzzer (clang, libFuzzer, ASan, UBSan) in its own
# build folder and runs it for a bounded time, starting from the corpus kept in
# tests/fuzz/corpus and from seeds saved by real instances (one per pattern
# operation and slot load). Then the MIDI file reader's fuzzer runs, from seeds
# written by the plug-in's MIDI export. An input that takes longer than the
# per-input timeout counts as a failure, like a crash. Exits non-zero when a
# fuzzer finds anything; the failing input is kept in the build folder's
# fuzz-artifacts/.
#
#   VELMARINO_FUZZ_SECONDS        run time (default 120; a long run by hand: 3600 or more)
#   VELMARINO_MIDI_FUZZ_SECONDS   run time of the MIDI file fuzzer (default 60)
#   VELMARINO_FUZZ_TIMEOUT        seconds one input may take (default 5)
#   VELMARINO_FUZZ_UPDATE_CORPUS  1: fold what the run found into tests/fuzz/corpus,
#                                 minimised (only inputs that add coverage beyond the seeds)
#   VELMARINO_FUZZ_BUILD_DIR      build folder (default build-fuzz)
#   VELMARINO_BUILD_LOCK          a lock file to hold while building (optional)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_dependencies.sh

build_dir=${VELMARINO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${VELMARINO_FUZZ_SECONDS:-120}
timeout=${VELMARINO_FUZZ_TIMEOUT:-5}
corpus=tests/fuzz/corpus
lock=()
if [ -n "${VELMARINO_BUILD_LOCK:-}" ]; then
    lock=(flock "$VELMARINO_BUILD_LOCK")
fi

CC=clang-22 CXX=clang++-22 cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMARINO_FUZZ=ON -DVELMARINO_BUILD_TESTS=OFF -DVELMARINO_BUILD_BENCHMARKS=OFF -DVELMARINO_BUILD_HOST=OFF
"${lock[@]}" cmake --build "$build_dir" --target velmarino_state_fuzzer velmarino_state_seeds \
    velmarino_midi_file_fuzzer velmarino_midi_file_seeds

fuzzer="$build_dir/tests/fuzz/velmarino_state_fuzzer"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build_dir/fuzz-artifacts"
mkdir -p "$artifacts" "$corpus" "$work/found"

"$build_dir/tests/fuzz/velmarino_state_seeds" "$work/seeds"

# New inputs go to $work/found; the kept corpus is only read.
status=0
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
"$fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout="$timeout" -rss_limit_mb=4096 \
    -dict=tests/fuzz/saved_state.dict -artifact_prefix="$artifacts/" -print_final_stats=1 \
    "$work/found" "$corpus" "$work/seeds" || status=$?

if [ "$status" -ne 0 ]; then
    echo "fuzz: the fuzzer found a failing input (exit $status); see $artifacts/" >&2
elif [ "${VELMARINO_FUZZ_UPDATE_CORPUS:-0}" = 1 ]; then
    # A merge into a folder holding the seeds adds only inputs that reach
    # coverage the seeds do not; the seeds themselves are written anew on
    # every run and are not kept.
    mkdir "$work/merged"
    cp "$work/seeds"/* "$work/merged/"
    "$fuzzer" -merge=1 -timeout="$timeout" -rss_limit_mb=4096 "$work/merged" "$corpus" "$work/found"
    for seed in "$work/seeds"/*; do
        rm -f "$work/merged/$(basename "$seed")"
    done
    rm -rf "$corpus"
    mv "$work/merged" "$corpus"
    echo "fuzz: $(ls "$corpus" | wc -l) inputs kept in $corpus"
fi

# The MIDI file reader: any bytes dropped onto the grid as a file of up to 4 MB.
"$build_dir/tests/fuzz/velmarino_midi_file_seeds" "$work/midi-seeds"
mkdir -p "$work/midi-found"
midi_status=0
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
"$build_dir/tests/fuzz/velmarino_midi_file_fuzzer" -max_total_time="${VELMARINO_MIDI_FUZZ_SECONDS:-60}" \
    -max_len=65536 -timeout="$timeout" -rss_limit_mb=4096 -dict=tests/fuzz/midi_file.dict \
    -artifact_prefix="$artifacts/midi-" -print_final_stats=1 \
    "$work/midi-found" "$work/midi-seeds" || midi_status=$?

if [ "$midi_status" -ne 0 ]; then
    echo "fuzz: the MIDI file fuzzer found a failing input (exit $midi_status); see $artifacts/" >&2
    status=$midi_status
fi
exit "$status"
