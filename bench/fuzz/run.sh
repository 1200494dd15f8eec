#!/usr/bin/env bash
# Fuzzes the MP4 box reader with libFuzzer (clang from Debian) under ASan and UBSan.
#   bench/fuzz/run.sh [seconds]      default 60; the test suite's short run is a GoogleTest case
# Builds into a temporary folder, starts from a small corpus of valid files it writes itself, and
# leaves nothing behind unless the fuzzer finds a crash (then the input is kept in bench/results/).
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

clang++ -std=c++2b -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I "$root/src" "$root/tests/fuzz/video_info_fuzz.cpp" "$root"/src/videoinfo/*.cpp \
  -o "$work/video_info_fuzz"

# Seeds: a small valid MP4 header (ftyp, mdat, moov with mvhd and two tracks) and its 64-bit form.
mkdir -p "$work/corpus"
python3 - "$work/corpus" <<'PY'
import struct, sys, os
def box(t, p): return struct.pack(">I", 8 + len(p)) + t + p
def large(t, p): return struct.pack(">I", 1) + t + struct.pack(">Q", 16 + len(p)) + p
def mvhd(v, scale, dur):
    p = bytes([v, 0, 0, 0])
    p += struct.pack(">QQIQ", 1, 2, scale, dur) if v == 1 else struct.pack(">IIII", 1, 2, scale, dur)
    return box(b"mvhd", p + bytes(80))
def tkhd(v, w, h):
    return box(b"tkhd", bytes([v, 0, 0, 0]) + bytes(84 if v == 1 else 72) + struct.pack(">II", w << 16, h << 16))
trak = lambda t: box(b"trak", t + box(b"mdia", bytes(12)))
ftyp = box(b"ftyp", b"isom\0\0\2\0isomiso2mp41")
files = {
  "v0": ftyp + box(b"mdat", bytes(64)) + box(b"moov", mvhd(0, 1000, 5000) + trak(tkhd(0, 0, 0)) + trak(tkhd(0, 1920, 1080))),
  "v1": large(b"mdat", b"xyz") + box(b"moov", mvhd(1, 600, 6000) + trak(tkhd(1, 720, 1280))),
}
for name, data in files.items():
    open(os.path.join(sys.argv[1], name), "wb").write(data)
PY
printf '"moov"\n"mvhd"\n"trak"\n"tkhd"\n"mdat"\n"ftyp"\n"\\x00\\x00\\x00\\x01"\n"\\x00\\x00\\x00\\x00"\n' > "$work/boxes.dict"

mkdir -p "$root/bench/results"
"$work/video_info_fuzz" "$work/corpus" -dict="$work/boxes.dict" -max_total_time="$seconds" -max_len=4096 \
  -artifact_prefix="$root/bench/results/video_info_fuzz-" -print_final_stats=1 2>&1 | tail -n 12
