#!/usr/bin/env bash
# Line coverage of the libFuzzer targets' corpora: fuzz-coverage.sh [TARGET...]
#   TARGET   decode, compile, round_trip or import (all four unless given)
# Builds the targets once more in build-fuzz-coverage/ with clang's source-based coverage, runs
# each over its fuzzing corpus without mutating (the corpus of the last scripts/fuzz.sh run in
# build-fuzz/corpus/TARGET, or the seeds of fuzz/corpus/TARGET and the gallery when there was no
# run) and prints llvm-cov's summary of the libraries' sources, target by target and for all the
# targets together. Needs llvm-profdata-14 and llvm-cov-14.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(decode compile round_trip import)
dir=${KOVA_COVERAGE_BUILD:-$root/build-fuzz-coverage}
runs=${KOVA_FUZZ_BUILD:-$root/build-fuzz}/corpus

CXX=clang++ KOVA_TARGETS="${targets[*]/#/fuzz_}" "$root/scripts/build.sh" "$dir" -DKOVA_WERROR=ON \
  -DKOVA_FUZZ=ON -DKOVA_BUILD_VIEWER=OFF -DKOVA_BUILD_TOOL=OFF -DKOVA_BUILD_TESTS=OFF \
  -DKOVA_BUILD_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" \
  -DCMAKE_EXE_LINKER_FLAGS="-fprofile-instr-generate"

# Only the libraries count: not the targets themselves nor the system's headers.
ignore='(/usr/|/fuzz/|/build)'
rm -rf "$dir/profiles"
mkdir -p "$dir/profiles"
objects=()
for target in "${targets[@]}"; do
    corpora=("$runs/$target")
    if [ ! -d "$runs/$target" ]; then
        corpora=("$root/fuzz/corpus/$target" "$dir/gallery/$target")
        rm -rf "$dir/gallery/$target"
        mkdir -p "$dir/gallery/$target"
        case $target in
            decode) for f in "$root"/examples/*.kva; do
                        { printf '\x01\xf9\x2f\x04\x19'; cat "$f"; } >"$dir/gallery/$target/$(basename "$f")"
                    done ;;
            compile) cp "$root"/examples/*.kvt "$dir/gallery/$target/" ;;
            round_trip) cp "$root"/examples/*.kva "$dir/gallery/$target/" ;;
            import) ;;
        esac
    fi
    LLVM_PROFILE_FILE="$dir/profiles/$target-%p.profraw" "$dir/fuzz/fuzz_$target" -runs=0 \
        -timeout=60 -rss_limit_mb=4096 "${corpora[@]}" >"$dir/coverage-$target.log" 2>&1
    llvm-profdata-14 merge -sparse "$dir/profiles/$target"-*.profraw -o "$dir/$target.profdata"
    echo "coverage of $target ($(find "${corpora[@]}" -type f | wc -l) inputs of ${corpora[*]}):"
    llvm-cov-14 report "$dir/fuzz/fuzz_$target" -instr-profile="$dir/$target.profdata" \
        -ignore-filename-regex="$ignore" | grep -E '^(Filename|TOTAL)'
    objects+=(-object "$dir/fuzz/fuzz_$target")
done

llvm-profdata-14 merge -sparse "$dir/profiles"/*.profraw -o "$dir/all.profdata"
echo "coverage of all the targets together, by library:"
llvm-cov-14 report "${objects[@]:1}" -instr-profile="$dir/all.profdata" \
    -ignore-filename-regex="$ignore" >"$dir/coverage.txt"
for library in decoder player authoring; do
    grep -E "^$root/$library/|^$library/" "$dir/coverage.txt" |
        awk -v lib="$library" '{ lines += $8; missed += $9 }
            END { if (lines) printf "  %-10s %6d lines, %6d covered (%.1f%%)\n", lib, lines,
                  lines - missed, 100 * (lines - missed) / lines }'
done
grep -E '^TOTAL' "$dir/coverage.txt"
echo "per file: $dir/coverage.txt"
