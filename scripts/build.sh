#!/usr/bin/env bash
# Configures and builds one build tree: build.sh DIR [cmake options...]
# KOVA_TARGETS may name the targets to build (all unless set). CMake's and the compiler's output
# goes to DIR/build.log; a failed step prints the end of it.
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"
log=$dir/build.log
read -r -a targets <<<"${KOVA_TARGETS:-}"
started=$SECONDS
if ! { cmake -S "$(dirname "$0")/.." -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" &&
       cmake --build "$dir" --parallel ${targets[@]/#/--target } ; } >"$log" 2>&1; then
  echo "build: $dir failed; the end of $log:" >&2
  grep -E 'error|Error|FAILED' "$log" | head -n 20 | sed 's/^/  /' >&2 || true
  tail -n 15 "$log" | sed 's/^/  /' >&2
  exit 1
fi
echo "build: $dir built in $((SECONDS - started)) s (log: $log)"
