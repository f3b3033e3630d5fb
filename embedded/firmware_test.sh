#!/usr/bin/env bash
# The decoder on an emulated Cortex-M4: builds the test firmware for qemu's mps2-an386 board,
# runs it with semihosting and compares every frame hash it prints with the same program built
# natively against the native decoder of BUILD_DIR. The drawings are the gallery and a few dozen
# generated ordinary drawings (compiled with BUILD_DIR's kova).
#
# usage: embedded/firmware_test.sh BUILD_DIR    (exit 77: the cross tools are not installed)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "$1" && pwd)
work=$build/embedded
for tool in arm-none-eabi-g++ qemu-system-arm; do
  if ! command -v $tool >/dev/null; then
    echo "firmware test skipped: $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
mkdir -p "$work/ordinary"

# The drawings: the gallery and generated ordinary drawings small enough for the format.
python3 "$root/benchmarks/ordinary_drawings.py" 40 "$work/ordinary" >/dev/null
drawings=("$root"/examples/*.kva)
for text in "$work"/ordinary/*.kvt; do
  if "$build/tools/kova/kova" compile "$text" -o "${text%.kvt}.kva" >/dev/null 2>&1; then
    drawings+=("${text%.kvt}.kva")
  fi
done
python3 "$here/make_drawings.py" "$work/drawings.c" "${drawings[@]}"

# Natively, against the native decoder library.
cc -std=c99 -pedantic -Wall -Wextra -Werror -O2 -I"$here" -I"$root/decoder/include" -c \
  "$here/frame_hashes.c" -o "$work/frame_hashes.o"
cc -std=c99 -O2 -I"$here" -c "$here/native_main.c" -o "$work/native_main.o"
cc -std=c99 -O2 -I"$here" -c "$work/drawings.c" -o "$work/drawings.o"
c++ "$work/native_main.o" "$work/frame_hashes.o" "$work/drawings.o" "$build/decoder/libkova_decoder.a" \
  -o "$work/native_hashes"
"$work/native_hashes" > "$work/native.txt"

# On the device, in two builds: with the fast paths, every drawing; without them (the small
# build, slower under emulation), the gallery.
gallery=$(ls "$root"/examples/*.kva | wc -l)
run_device() {  # variant small-option drawings
  cmake -S "$here" -B "$work/$1" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-arm-none-eabi.cmake" \
    -DKOVA_DECODER_SMALL=$2 -DKOVA_TEST_DRAWINGS=$3 -DKOVA_DRAWINGS_C="$work/drawings.c" >/dev/null
  if ! cmake --build "$work/$1" >"$work/$1-build.log" 2>&1; then
    echo "the $1 firmware does not build; the end of $work/$1-build.log:"
    grep -E 'error' "$work/$1-build.log" | head -n 10
    exit 1
  fi
  if arm-none-eabi-nm "$work/$1/firmware.elf" | grep -qwE "malloc|_malloc_r|free|_free_r|_sbrk"; then
    echo "the $1 firmware links a heap allocator"
    exit 1
  fi
  # The semihosting output arrives on qemu's standard error.
  timeout 1200 qemu-system-arm -M mps2-an386 -cpu cortex-m4 -display none -monitor none -serial none \
    -semihosting-config enable=on,target=native -kernel "$work/$1/firmware.elf" 2> "$work/$1.txt" >/dev/null || true
}
run_device device-fast OFF ${#drawings[@]}
run_device device-small ON "$gallery"
head -n $((gallery * 9)) "$work/native.txt" > "$work/native-gallery.txt"
for pair in "native.txt device-fast.txt" "native-gallery.txt device-small.txt"; do
  set -- $pair
  if ! diff -u "$work/$1" "$work/$2" > "$work/differences.txt"; then
    echo "the emulated Cortex-M4 ($2) and the native build disagree (see $work/differences.txt):"
    head -20 "$work/differences.txt"
    exit 1
  fi
done

decodes=$(wc -l < "$work/native.txt")
if grep -q "error\|differs" "$work/native.txt"; then
  echo "a decode failed:"
  grep "error\|differs" "$work/native.txt" | head
  exit 1
fi
small=$(wc -l < "$work/device-small.txt")
echo "firmware test: $decodes decodes of ${#drawings[@]} drawings (and $small of them without the fast paths), every frame hash equal on the emulated Cortex-M4"
