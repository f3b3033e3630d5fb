#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz/ (clang, address and undefined behaviour sanitizers)
# and runs them side by side: fuzz.sh [SECONDS [TARGET...]]
#   SECONDS  how long each target runs (60 unless given)
#   TARGET   decode, compile, round_trip or import (all four unless given)
# Each run starts from a fresh scratch corpus in build-fuzz/corpus/TARGET, seeded from
# fuzz/corpus/TARGET (minimised with -merge=1) and the gallery in examples/ (for the import, also
# the symbolic icons of adwaita-icon-theme); the seeds themselves are only read. An input that
# crashes, breaks an assertion, leaks or runs longer than the time limit fails the run and is
# kept in build-fuzz/artifacts/TARGET/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(decode compile round_trip import)
dir=${KOVA_FUZZ_BUILD:-$root/build-fuzz}
# Seconds one input may take before it counts as a finding. A decode of release builds takes at
# most about a second (the work budget's bound); this build, with libFuzzer's coverage and the
# address and undefined behaviour sanitizers, was measured at up to 7.3 times slower on the
# dearest kinds of work, so 10 s leaves a margin for a loaded machine.
timeout=10

CXX=clang++ KOVA_TARGETS="${targets[*]/#/fuzz_}" "$root/scripts/build.sh" "$dir" -DKOVA_WERROR=ON \
  -DKOVA_FUZZ=ON -DKOVA_BUILD_VIEWER=OFF -DKOVA_BUILD_TOOL=OFF -DKOVA_BUILD_TESTS=OFF \
  -DKOVA_BUILD_BENCHMARKS=OFF

# The settings prefix of the decode target for the drawings of the gallery: a small surface of
# 64 x 48, full colour, 4 frames per second (at most 8 frames; see fuzz/decode_input.h). The search
# reaches the full sizes and rates from there.
settings='\x01\xf9\x2f\x04\x19'

seed() {
    local target=$1 corpus=$2
    cp -r "$root/fuzz/corpus/$target/." "$corpus/"
    case $target in
        decode)
            for f in "$root"/examples/*.kva; do
                name=examples-$(basename "$f")
                { printf "$settings"; cat "$f"; } >"$corpus/$name"
            done ;;
        compile) cp "$root"/examples/*.kvt "$corpus/" ;;
        round_trip) cp "$root"/examples/*.kva "$corpus/" ;;
        # Real art where the icon themes are installed (read there, never kept in the tree).
        import) for f in /usr/share/icons/Adwaita/scalable/places/*-symbolic.svg \
                         /usr/share/icons/Adwaita/scalable/status/*-symbolic.svg; do
                    if [ -f "$f" ] && [ ! -L "$f" ]; then cp "$f" "$corpus/"; fi
                done ;;
    esac
}

declare -A max_len=([decode]=1029 [compile]=4096 [round_trip]=1024 [import]=16384)
declare -A extra=([decode]="" [compile]="-dict=$root/fuzz/text_form.dict" [round_trip]="" [import]="-dict=$root/fuzz/svg.dict")
pids=()
for target in "${targets[@]}"; do
    corpus=$dir/corpus/$target
    artifacts=$dir/artifacts/$target
    rm -rf "$corpus" "$artifacts"
    mkdir -p "$corpus" "$artifacts"
    seed "$target" "$corpus"
    # Quick inputs are mutated more often than slow ones (a decode whose frames spend their whole
    # work budget takes a tenth of a second or more here at any surface size), so the search keeps
    # moving.
    options=(-max_total_time="$seconds" -timeout="$timeout" -max_len="${max_len[$target]}"
             -entropic_scale_per_exec_time=1 -artifact_prefix="$artifacts/" -print_final_stats=1)
    [ -n "${extra[$target]}" ] && options+=("${extra[$target]}")
    "$dir/fuzz/fuzz_$target" "$corpus" "${options[@]}" >"$dir/fuzz-$target.log" 2>&1 &
    pids+=($!)
done

# A time-out alone, on a loaded machine, may be the load's: the run fails only when every input
# it timed out on also runs past the limit when replayed on its own.
replays_in_time() {
    local target=$1 artifact found=0
    for artifact in "$dir/artifacts/$target"/*; do
        [ -e "$artifact" ] || continue
        case $(basename "$artifact") in timeout-*) ;; *) return 1 ;; esac
        found=1
        "$dir/fuzz/fuzz_$target" -timeout="$timeout" "$artifact" >>"$dir/fuzz-$target.log" 2>&1 || return 1
    done
    [ $found -eq 1 ]
}

failed=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    log=$dir/fuzz-$target.log
    if wait "${pids[$i]}"; then
        runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$')
        echo "fuzz $target: $runs runs ($((runs / seconds)) a second), no fault"
    elif replays_in_time "$target"; then
        echo "fuzz $target: an input ran past $timeout s while the targets ran side by side, but it" \
             "runs within $timeout s alone (kept in $dir/artifacts/$target/)"
    else
        failed=1
        echo "fuzz $target: FAILED (log: $log, inputs: $dir/artifacts/$target/)" >&2
        grep -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error)' "$log" | head -5 >&2 || true
    fi
done
exit $failed
