#!/usr/bin/env bash
# The decoder's footprint on a Cortex-M4: flash (text + rodata) and static RAM of the decoder in
# the test firmware, built at -Os with and without the fast paths, the decoder state's size, and
# the caller's buffers for 160 x 120 and 320 x 240 at each depth. Needs the firmware test's build
# (embedded/firmware_test.sh BUILD_DIR) and BUILD_DIR's native decoder.
#
# usage: embedded/footprint.sh BUILD_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "$1" && pwd)
work=$build/embedded
for variant in small fast; do
  option=$([ $variant = small ] && echo ON || echo OFF)
  cmake -S "$here" -B "$work/footprint-$variant" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$here/toolchain-arm-none-eabi.cmake" -DKOVA_DECODER_SMALL=$option \
    -DKOVA_DRAWINGS_C="$work/drawings.c" >/dev/null
  cmake --build "$work/footprint-$variant" >/dev/null
done

# The decoder's input sections in the firmware's map: what the linker kept of its library.
decoder_bytes() {
  python3 - "$1" <<'PY'
import re, sys
sizes = {'text': 0, 'rodata': 0, 'data': 0, 'bss': 0}
section = None
kept = False  # the map lists the discarded input sections first
for line in open(sys.argv[1]):
    if line.startswith('Linker script and memory map'):
        kept = True
    if not kept:
        continue
    m = re.match(r'^ \.(text|rodata|data|bss)(\S*)\s*(0x[0-9a-f]+)?\s*(0x[0-9a-f]+)?\s*(\S+)?', line)
    if m:
        section = m.group(1)
        if m.group(4) and m.group(5):
            if 'libkova_decoder_device.a' in m.group(5):
                sizes[section] += int(m.group(4), 16)
            section = None
        continue
    m = re.match(r'^\s+(0x[0-9a-f]+)\s+(0x[0-9a-f]+)\s+(\S+)', line)
    if m and section:
        if 'libkova_decoder_device.a' in m.group(3):
            sizes[section] += int(m.group(2), 16)
        section = None
print(sizes['text'], sizes['rodata'], sizes['data'], sizes['bss'])
PY
}
read -r st sr sd sb < <(decoder_bytes "$work/footprint-small/firmware.map")
read -r ft fr fd fb < <(decoder_bytes "$work/footprint-fast/firmware.map")

# The records' sizes on the device.
cat > "$work/sizes.cpp" <<'CPP'
#include "decoder.h"
extern "C" const char state_bytes[sizeof(kova::DecoderState)] = {};
extern "C" const char arena_bytes[sizeof(kova::DecodeArena)] = {};
extern "C" const char record_bytes[sizeof(kova::DrawingElement)] = {};
CPP
arm-none-eabi-g++ -mcpu=cortex-m4 -mthumb -std=c++20 -I"$root/decoder" -c "$work/sizes.cpp" -o "$work/sizes.o"
size_of() { echo $((16#$(arm-none-eabi-nm -S "$work/sizes.o" | awk -v s="$1" '$4 == s { print $2 }'))); }
state=$(size_of state_bytes)
arena=$(size_of arena_bytes)
record=$(size_of record_bytes)

echo "| decoder on a Cortex-M4, -Os | flash (text + rodata) | static RAM (data + bss) |"
echo "|---|---:|---:|"
echo "| without the fast paths (KOVA_DECODER_SMALL, the device default) | $((st + sr)) bytes | $((sd + sb)) bytes |"
echo "| with the fast paths | $((ft + fr)) bytes | $((fd + fb)) bytes |"
echo
echo "Decoder state (DecoderState, in the caller's memory): $state bytes, of which the element arena $arena bytes (element records of $record bytes, which the format counts as 28); no heap."
echo
cc -std=c99 -O2 -I"$root/decoder/include" "$here/footprint_sizes.c" "$build/decoder/libkova_decoder.a" -lstdc++ -lm \
  -o "$work/footprint_sizes"
"$work/footprint_sizes" "$root/examples/stroke-and-circle.kva"
