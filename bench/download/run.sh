#!/usr/bin/env bash
# Download benchmark, against a reference measured in the same run: download_file's routine
# fetching SIZE GiB from a plain local HTTP server into a file, against the curl command line
# fetching the same URL into a file and then flushing it to disk (the reference of record: the
# routine flushes before its rename), plain curl beside it, and the routine's memory growth for SIZE GiB
# and for 256 MiB, which should match: the body is streamed, never held.
#
#   bench/download/run.sh [build folder, default build] [SIZE in GiB, default 2]
# Uses BUILD/bench/bench_download (cmake --build BUILD --target bench_download). Everything it
# creates lives in one temporary folder, removed at the end with the server it started.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
size_gib=${2:-2}
driver="$build/bench/bench_download"
[ -x "$driver" ] || { echo "missing $driver: cmake --build $build --target bench_download" >&2; exit 1; }
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

work=$(mktemp -d /tmp/qav-download-bench-XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
value() { sed -n "s/^$1 //p" "$2"; }
mbps() { awk -v b="$1" -v s="$2" 'BEGIN { printf "%.1f", b / s / 1e6 }'; }
least() { awk -v a="$1" -v b="${2:-1e9}" 'BEGIN { print (a < b) ? a : b }'; }

bytes=$((size_gib * 1024 * 1024 * 1024))
start_server() {  # size
  "$driver" serve "$1" > "$work/server.out" 2> "$work/server.log" &
  server_pid=$!
  for _ in $(seq 200); do grep -q '^url ' "$work/server.out" 2>/dev/null && break; sleep 0.05; done
  url=$(value url "$work/server.out")
  [ -n "$url" ] || { echo "the server did not start: $(cat "$work/server.log")" >&2; exit 1; }
}
stop_server() { kill "$server_pid"; wait "$server_pid" 2>/dev/null || true; server_pid=""; }

curl_fetch() {  # prints the seconds to fetch, then the seconds until the file is on disk
  local start fetched; start=$(now)
  curl -sf -o "$work/curl.bin" "$url"
  fetched=$(now)
  sync "$work/curl.bin"
  awk -v a="$start" -v b="$fetched" -v c="$(now)" 'BEGIN { print b - a, c - a }'
}
ours_fetch() {  # output
  "$driver" fetch "$url" "$work/ours.bin" > "$1"
  value seconds "$1"
}
check_size() {
  local got; got=$(stat -c %s "$1")
  [ "$got" = "$2" ] || { echo "$1 has $got bytes, expected $2" >&2; exit 1; }
}

# Two alternating rounds; the better of each side counts, so one hiccup does not decide. Each run
# starts from a clean disk: sync, and the previous run's file removed.
start_server "$bytes"
best_curl=""; best_flushed=""; best_ours=""
for round in 1 2; do
  rm -f "$work/curl.bin" "$work/ours.bin"; sync
  read -r fetched flushed < <(curl_fetch); check_size "$work/curl.bin" "$bytes"
  best_curl=$(least "$fetched" "$best_curl"); best_flushed=$(least "$flushed" "$best_flushed")
  rm -f "$work/curl.bin"; sync
  best_ours=$(least "$(ours_fetch "$work/ours.$round")" "$best_ours"); check_size "$work/ours.bin" "$bytes"
done
rm -f "$work/ours.bin"; sync
stop_server

small=$((256 * 1024 * 1024))
start_server "$small"
ours_fetch "$work/ours.small" > /dev/null
check_size "$work/ours.bin" "$small"
stop_server

growth_kib() { awk -v a="$(value rss_before_kib "$1")" -v b="$(value peak_rss_kib "$1")" 'BEGIN { print b - a }'; }
curl_rate=$(mbps "$bytes" "$best_curl"); ours_rate=$(mbps "$bytes" "$best_ours")
flushed_rate=$(mbps "$bytes" "$best_flushed")
echo "download of $size_gib GiB from a local HTTP server into a file (best of 2)"
echo "  curl command line:  $curl_rate MB/s ($(printf %.2f "$best_curl") s)"
echo "  curl, then flushed: $flushed_rate MB/s ($(printf %.2f "$best_flushed") s until the file is on disk)"
echo "  download routine:   $ours_rate MB/s ($(printf %.2f "$best_ours") s, flushed to disk before the rename," \
     "$(value progress_reports "$work/ours.1") progress reports)"
ratio() { awk -v o="$ours_rate" -v c="$1" 'BEGIN { printf "%.2f", o / c }'; }
# The routine flushes its file before the rename, so curl followed by a flush is the like-for-like
# reference and the one the goal is set against; plain curl is printed beside it.
echo "  ratio:              $(ratio "$flushed_rate") x curl then flushed (reference of record, goal >= 0.90)," \
     "$(ratio "$curl_rate") x plain curl"
echo "  memory growth:      $(growth_kib "$work/ours.1") KiB for $size_gib GiB, $(growth_kib "$work/ours.small") KiB for 256 MiB (goal <= 16384)"
