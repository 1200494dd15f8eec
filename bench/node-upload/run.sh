#!/usr/bin/env bash
# Upload benchmark of the local test node: posts a multi-GiB file with the
# curl command line to /seeds/upload and compares the rate with writing the
# same bytes to a local file, in one run. Builds nothing: it uses the
# qav-testnode that the build left in build/ (or the path given).
#
#   bench/node-upload/run.sh [path/to/qav-testnode] [size in MiB, default 2048]
set -euo pipefail
cd "$(dirname "$0")/../.."

bin=${1:-build/qav-testnode}
size_mib=${2:-2048}
[ -x "$bin" ] || { echo "no test node at $bin: build it first (cmake --build build --target qav-testnode)" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

work=$(mktemp -d /tmp/qav-node-bench-XXXXXX)
node_pid=""
cleanup() {
  [ -n "$node_pid" ] && kill "$node_pid" 2>/dev/null && wait "$node_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
rate() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / s / 1e6 }'; }

# Generated (not sparse) data, so that both sides read real bytes.
file="$work/bench.mp4"
head -c "$((size_mib * 1024 * 1024))" /dev/urandom > "$file"
bytes=$(stat -c %s "$file")
sync

"$bin" --port 0 --data "$work/data" > "$work/node.out" 2> "$work/node.log" &
node_pid=$!
for _ in $(seq 100); do grep -q 'listening on' "$work/node.out" 2>/dev/null && break; sleep 0.05; done
base=$(grep -o 'http://[0-9.:]*' "$work/node.out")
token=$(curl -sf "$base/auth/register" -d username=bench -d password=bench-password-1 |
        sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
[ -n "$token" ] || { echo "could not register on the node" >&2; exit 1; }

# The reference: the same bytes written to a local file.
start=$(now)
cat "$file" > "$work/copy.bin"
sync "$work/copy.bin"
copy_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
rm -f "$work/copy.bin"
sync

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$node_pid/stat"; }
ticks_before=$(cpu_ticks)
start=$(now)
status=$(curl -s -o "$work/answer.json" -w '%{http_code}' -H "Authorization: Bearer $token" -H 'Expect:' \
  -F title=bench -F "file=@$file;type=video/mp4" "$base/seeds/upload")
sync
upload_s=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
[ "$status" = 200 ] || { echo "upload failed with HTTP $status: $(head -c 300 "$work/answer.json")" >&2; exit 1; }

node_cpu_s=$(awk -v a="$ticks_before" -v b="$(cpu_ticks)" -v hz="$(getconf CLK_TCK)" 'BEGIN { print (b - a) / hz }')
copy_rate=$(rate "$bytes" "$copy_s")
upload_rate=$(rate "$bytes" "$upload_s")
echo "file:           $((bytes / 1024 / 1024)) MiB"
echo "local copy:     $copy_rate MB/s ($(printf %.2f "$copy_s") s)"
echo "node upload:    $upload_rate MB/s ($(printf %.2f "$upload_s") s, curl to /seeds/upload)"
echo "upload / copy:  $(awk -v u="$upload_rate" -v c="$copy_rate" 'BEGIN { printf "%.2f", u / c }')"
echo "node CPU time:  $(printf %.2f "$node_cpu_s") s during the upload (busy $(awk -v c="$node_cpu_s" -v w="$upload_s" 'BEGIN { printf "%.0f", 100 * c / w }')% of it)"
echo "node peak RSS:  $(awk '/VmHWM/ { print $2, $3 }' /proc/$node_pid/status)"
