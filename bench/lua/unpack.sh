#!/usr/bin/env bash
# `harlpack scripts unpack` of the archive benchmark's script archive (about 20 MB, 75 MB of scripts,
# enciphered), whole process, against `xz -d < scripts.tar.xz | tar -x` of the same files packed with the
# xz tool's defaults, in the same run, each into an empty folder. Medians of several runs and their ratio.
#
#   bench/lua/unpack.sh [RUNS]   needs a release build and the cached archive, which
#                                build/release/bin/lua_archive_bench makes on its first run (HARL_BENCH_CACHE,
#                                default /tmp, names the cache folder)
set -euo pipefail
cd "$(dirname "$0")/../.."
bin="$(pwd)/build/release/bin"
runs="${1:-5}"
archive="${HARL_BENCH_CACHE:-/tmp}/harl-bench-script-archive-v2.bytes"
[ -f "$archive" ] || { echo "no $archive: run build/release/bin/lua_archive_bench once" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$bin/harlpack" scripts unpack "$archive" "$work/files" >/dev/null
tar -C "$work/files" -cf - . | xz >"$work/scripts.tar.xz"

millis() { perl -MTime::HiRes=time -e '$s = time; system("bash", "-c", $ARGV[0]) == 0 or exit 1; printf "%.1f\n", (time - $s) * 1000' "$1"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

host=""
tool=""
for _ in $(seq 1 "$runs"); do
  rm -rf "$work/out" && mkdir -p "$work/out"
  host+="$(millis "'$bin/harlpack' scripts unpack '$archive' '$work/out' >/dev/null")"$'\n'
  rm -rf "$work/out" && mkdir -p "$work/out"
  tool+="$(millis "xz -d < '$work/scripts.tar.xz' | tar -x -C '$work/out'")"$'\n'
done
h="$(printf '%s' "$host" | median)"
t="$(printf '%s' "$tool" | median)"
awk -v h="$h" -v t="$t" -v a="$(stat -c %s "$archive")" -v x="$(stat -c %s "$work/scripts.tar.xz")" 'BEGIN {
  printf "unpack of %.1f MB (tar.xz of the same files: %.1f MB), median of whole runs:\n", a / 1e6, x / 1e6
  printf "  harlpack scripts unpack: %7.1f ms\n  xz -d | tar -x:          %7.1f ms\n  ratio:                   %7.2fx\n", h, t, h / t }'
