#!/usr/bin/env bash
# Builds the decode benchmark in a release tree and runs it, every decode on one thread. The table
# it ends with (decode and conversion times as multiples of the true floor: filling and copying
# frames already in memory, measured in the same run) is the README's.
# Extra arguments go to the benchmark, e.g. --benchmark_filter=windmill.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build-bench" -DCMAKE_BUILD_TYPE=Release -DKOVA_BUILD_TESTS=OFF
exec "$root/build-bench/benchmarks/decode_benchmark" --markdown "$@"
