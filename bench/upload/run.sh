#!/usr/bin/env bash
# Native file services benchmark, in one run against references measured in the same run:
#   - upload_seed of a SIZE-GiB file to the local test node against the curl command line posting
#     the same multipart form to the same endpoint (rates, ratio, the driver's memory growth), and
#     the memory growth again for a 1 GiB file, which should match;
#   - video_info on an 8 GiB sparse file with its moov box at the end, against a plain stat;
#   - read_picked of a 30 MiB file against a plain whole-file read.
#
#   bench/upload/run.sh [build folder, default build] [SIZE in GiB, default 4]
# Uses BUILD/bench/bench_upload and BUILD/qav-testnode (cmake --build BUILD --target bench_upload
# qav-testnode; QAV_TESTNODE=path picks another node binary). Everything it creates lives in one temporary folder, removed at the end with the
# node it started.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
size_gib=${2:-4}
driver="$build/bench/bench_upload"
node="${QAV_TESTNODE:-$build/qav-testnode}"
for bin in "$driver" "$node"; do
  [ -x "$bin" ] || { echo "missing $bin: cmake --build $build --target bench_upload qav-testnode" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

work=$(mktemp -d /tmp/qav-upload-bench-XXXXXX)
node_pid=""
cleanup() {
  if [ -n "$node_pid" ]; then kill "$node_pid" 2>/dev/null || true; wait "$node_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
value() { sed -n "s/^$1 //p" "$2"; }
mbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / s / 1e6 }'; }

"$node" --port 0 --data "$work/node" > "$work/node.out" 2> "$work/node.log" &
node_pid=$!
for _ in $(seq 200); do grep -q 'listening on' "$work/node.out" 2>/dev/null && break; sleep 0.05; done
base=$(grep -o 'http://[0-9.:]*' "$work/node.out" || true)
[ -n "$base" ] || { echo "the test node did not start: $(cat "$work/node.log")" >&2; exit 1; }
token=$(curl -sf "$base/auth/register" -d username=bench -d password=bench-password-1 |
        sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || { echo "could not register on the node" >&2; exit 1; }

# Real bytes (not sparse), so both clients read data; the page cache serves them alike.
echo "writing a $size_gib GiB test file..."
video="$work/bench.mp4"
head -c "$((size_gib * 1024 * 1024 * 1024))" /dev/urandom > "$video"
bytes=$(stat -c %s "$video")
cat "$video" > /dev/null

curl_upload() {
  local start; start=$(now)
  local status
  status=$(curl -s -o "$work/curl.json" -w '%{http_code}' -H "Authorization: Bearer $token" -H 'Expect:' \
    -H 'Accept: application/json' -F title=bench -F description= -F tags= \
    -F "file=@$video;type=video/mp4" "$base/seeds/upload")
  case "$status" in 200|201) ;; *) echo "curl upload failed with HTTP $status: $(head -c 300 "$work/curl.json")" >&2; exit 1 ;; esac
  awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }'
}

ours_upload() {  # file, output
  "$driver" upload "$base" "$token" "$1" > "$2"
  value seconds "$2"
}

# Two alternating rounds; the better of each side counts, so one hiccup does not decide. The node
# writes every upload to disk: sync before each run so no run pays for the previous one's writeback.
best_curl=""; best_ours=""
for round in 1 2; do
  sync; s=$(curl_upload); best_curl=$(awk -v a="$s" -v b="${best_curl:-1e9}" 'BEGIN { print (a < b) ? a : b }')
  sync; s=$(ours_upload "$video" "$work/ours.$round"); best_ours=$(awk -v a="$s" -v b="${best_ours:-1e9}" 'BEGIN { print (a < b) ? a : b }')
done
growth_kib() { awk -v a="$(value rss_before_kib "$1")" -v b="$(value peak_rss_kib "$1")" 'BEGIN { print b - a }'; }

small="$work/small.mp4"
head -c $((1024 * 1024 * 1024)) "$video" > "$small"
sync; ours_upload "$small" "$work/ours.small" > /dev/null

curl_rate=$(mbps "$bytes" "$best_curl"); ours_rate=$(mbps "$bytes" "$best_ours")
echo
echo "upload of $size_gib GiB to $base/seeds/upload (best of 2)"
echo "  curl command line:  $curl_rate MB/s ($(printf %.2f "$best_curl") s)"
echo "  upload_seed:        $ours_rate MB/s ($(printf %.2f "$best_ours") s, $(value progress_messages "$work/ours.1") progress messages)"
echo "  ratio:              $(awk -v o="$ours_rate" -v c="$curl_rate" 'BEGIN { printf "%.2f", o / c }') x curl (goal >= 0.90)"
echo "  driver peak RSS:    $(value peak_rss_kib "$work/ours.1") KiB"
echo "  memory growth:      $(growth_kib "$work/ours.1") KiB for $size_gib GiB, $(growth_kib "$work/ours.small") KiB for 1 GiB (goal <= 16384)"
rm -f "$video" "$small"

# video_info: an 8 GiB sparse file whose moov box follows its media data.
sparse="$work/long.mp4"
python3 - "$sparse" <<'PY'
import struct, sys
def box(t, p): return struct.pack(">I", 8 + len(p)) + t + p
mdat = 8 << 30
mvhd = box(b"mvhd", bytes([1, 0, 0, 0]) + struct.pack(">QQIQ", 0, 0, 30000, 30000 * 5400) + bytes(80))
tkhd = box(b"tkhd", bytes(4) + bytes(72) + struct.pack(">II", 1920 << 16, 1080 << 16))
with open(sys.argv[1], "wb") as f:
    f.write(box(b"ftyp", b"isom\0\0\2\0isommp41"))
    f.write(struct.pack(">I", 1) + b"mdat" + struct.pack(">Q", mdat))
    f.seek(mdat - 16, 1)
    f.write(box(b"moov", mvhd + box(b"trak", tkhd)))
PY
"$driver" video_info "$sparse" > "$work/info"
echo
echo "video_info on an 8 GiB sparse file, moov at the end: $(value duration "$work/info") s, $(value width "$work/info")x$(value height "$work/info")"
echo "  read:               $(value bytes_read "$work/info") bytes in $(value reads "$work/info") reads"
echo "  time:               $(value video_info_us "$work/info") us per call, plain stat $(value stat_us "$work/info") us"

# read_picked: 30 MiB, the profile photo limit.
photo="$work/photo.jpg"
head -c $((30 * 1024 * 1024)) /dev/urandom > "$photo"
"$driver" read_picked "$photo" > "$work/read"
echo
echo "read_picked of 30 MiB (native side; average of 20)"
echo "  read_picked:        $(value read_picked_ms "$work/read") ms, plain file read $(value plain_read_ms "$work/read") ms"
