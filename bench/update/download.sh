#!/usr/bin/env bash
# 1,000 bundles of 4 KiB from the development update server on loopback, whole process for whole process:
# the host's start-up with the update boot scene (version check, manifest, checksum list, every bundle
# downloaded, checked and installed, then Main.Init, whose script quits), against
#   curl --parallel --parallel-max 8     the same files (manifest, checksum list, bundles)
#   aria2c -j8                           the same files
# in the same run, each starting from an empty folder. Each is run several times; the medians and the
# host's ratio to each tool are printed. A second host figure is its download phase alone, read from the
# times its log lines arrive: from "needUpdateSize:" (the first bundle requests follow in the same frame)
# to "Resource update installed"; the rest of the host's figure is its process start and start-up.
#
#   bench/update/download.sh [RUNS]    needs a release build (cmake --build --preset release), and curl,
#                                      aria2c and perl. aria2c serves only this comparison, so it is not
#                                      among the project's dependencies (scripts/deps.sh): Debian package
#                                      aria2 (apt-get install aria2).
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$(pwd)"
bin="$repo/build/release/bin"
runs="${1:-5}"
count=1000
missing=""
for tool in curl:curl aria2c:aria2 perl:perl; do
  command -v "${tool%%:*}" >/dev/null || missing+=" ${tool#*:}"
done
[ -z "$missing" ] || { echo "missing tools; on Debian: apt-get install$missing" >&2; exit 1; }
[ -x "$bin/harlhost" ] || { echo "no release build: cmake --build --preset release" >&2; exit 1; }

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# The client ships only its scripts; the server's version adds the bundles, one folder each (so one
# bundle each), 4 KiB of random bytes apiece.
mkdir -p "$work/v1" "$work/v2"
cat >"$work/scripts-Main.lua" <<'LUA'
Main = {}
function Main.Init() print("Main.Init") Engine.Application.Quit() return true end
LUA
mkdir -p "$work/scripts"
cp "$work/scripts-Main.lua" "$work/scripts/Main.lua"
"$bin/harlpack" scripts pack "$work/scripts" "$work/v1/scripts.bytes" >/dev/null
cp "$work/v1/scripts.bytes" "$work/v2/scripts.bytes"
for i in $(seq 1 "$count"); do
  mkdir -p "$work/v2/b$i"
  head -c 4096 /dev/urandom >"$work/v2/b$i/Blob.bytes"
done
"$bin/harlpack" bundles build "$work/v1" "$work/client/StreamingAssets/Linux" --platform linux >/dev/null
"$bin/harlpack" bundles build "$work/v2" "$work/server/res/Linux" --platform linux >/dev/null

"$bin/harlserver" update --root "$work/server" --port 0 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do grep -q "serving" "$work/server.log" && break; sleep 0.1; done
update_url="$(sed -n 's/.*serving .* on \(http:[^ ]*\).*/\1/p' "$work/server.log" | head -n 1)"
[ -n "$update_url" ] || { cat "$work/server.log" >&2; exit 1; }
cat >"$work/server/version.txt" <<JSON
{"code": 0, "data": {"isUpdateClient": 0, "isUpdateRes": 1, "version": "1.0.0",
 "clientUrl": "${update_url}client/client.apk", "resUrl": "${update_url}res/", "resVersion": "1.1.0.5"}}
JSON

# The files the host fetches, in its order: the manifest, the checksum list, then every bundle whose
# checksum differs from the client's (all but the unchanged scripts bundle).
files=(Linux assetbundlemd5.txt)
"$bin/harlpack" bundles md5list "$work/client/StreamingAssets/Linux/assetbundlemd5.txt" | awk 'NF == 3' >"$work/shipped.txt"
while read -r name md5 _; do
  grep -q "^$name  $md5 " "$work/shipped.txt" || files+=("$name")
done < <("$bin/harlpack" bundles md5list "$work/server/res/Linux/assetbundlemd5.txt" | awk 'NF == 3')
: >"$work/curl.cfg"
: >"$work/aria2.txt"
for name in "${files[@]}"; do
  printf 'url = "%sres/Linux/%s?version=1.1.0.5"\noutput = "%s"\n' "$update_url" "$name" "$work/curl/$name" >>"$work/curl.cfg"
  printf '%sres/Linux/%s?version=1.1.0.5\n  out=%s\n' "$update_url" "$name" "$name" >>"$work/aria2.txt"
done

# Milliseconds of one whole process.
millis() { perl -MTime::HiRes=time -e '$s = time; system(@ARGV) == 0 or exit 1; printf "%.1f\n", (time - $s) * 1000' "$@"; }

# The host's whole process and its download phase, in milliseconds; its log lines go to host.log.
host() {
  rm -rf "$work/client/persistent"
  perl -MTime::HiRes=time -e '
    open(my $log, ">", shift(@ARGV)) or die "host.log: $!";
    my $start = time;
    my ($first, $installed);
    my $pid = open(my $out, "-|") // die "fork: $!";
    if ($pid == 0) { open(STDERR, ">&STDOUT"); exec @ARGV or die "exec: $!"; }
    while (my $line = <$out>) {
      my $now = time;
      print $log $line;
      $first //= $now if $line =~ /^needUpdateSize:/;
      $installed = $now if $line =~ /^Resource update installed/;
    }
    waitpid($pid, 0);
    my $end = time;
    exit 1 if $? != 0 || !defined $first || !defined $installed;
    printf "%.1f %.1f\n", ($end - $start) * 1000, ($installed - $first) * 1000;
  ' "$work/host.log" "$bin/harlhost" --boot-scene update --platform linux --fast --render none --audio none \
    --data-path "$work/client" --streaming-path "$work/client/StreamingAssets" \
    --persistent-path "$work/client/persistent" --set "RequestUpdateUrl=${update_url}version.txt" \
    --seconds 60 || { echo "the host failed" >&2; tail "$work/host.log" >&2; exit 1; }
  local got
  got="$(find "$work/client/persistent/Linux" -type f | wc -l)"
  [ "$got" -ge "${#files[@]}" ] || { echo "the host installed $got of ${#files[@]} files" >&2; tail "$work/host.log" >&2; exit 1; }
}
curl_run() {
  rm -rf "$work/curl" && mkdir -p "$work/curl"
  millis curl --silent --no-progress-meter --fail --parallel --parallel-max 8 --config "$work/curl.cfg"
}
# aria2c waits on a kept-alive connection that the development server has closed after its answer; with
# keep-alive off it is several times faster, so that is the figure compared.
aria2_run() {
  rm -rf "$work/aria2" && mkdir -p "$work/aria2"
  millis aria2c --quiet=true -j8 --dir="$work/aria2" --input-file="$work/aria2.txt" \
    --allow-overwrite=true --auto-file-renaming=false --file-allocation=none --enable-http-keep-alive=false
}

declare -A times
kinds=(host curl_run aria2_run)
for kind in "${kinds[@]}" phase; do times[$kind]=""; done
for _ in $(seq 1 "$runs"); do  # interleaved, so that a noisy moment falls on all three
  for kind in "${kinds[@]}"; do
    result="$($kind)"
    times[$kind]+="${result%% *}"$'\n'
    [ "$kind" = host ] && times[phase]+="${result#* }"$'\n'
  done
done
# "median min max" of one kind's times.
stats() { printf '%s' "${times[$1]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)], v[1], v[NR] }'; }
read -r h h0 h1 <<<"$(stats host)"
read -r p p0 p1 <<<"$(stats phase)"
read -r c c0 c1 <<<"$(stats curl_run)"
read -r a a0 a1 <<<"$(stats aria2_run)"
echo "${#files[@]} files (${count} bundles of 4 KiB, manifest, checksum list), median (range) of $runs whole runs:"
awk -v h="$h" -v h0="$h0" -v h1="$h1" -v p="$p" -v p0="$p0" -v p1="$p1" -v c="$c" -v c0="$c0" -v c1="$c1" \
  -v a="$a" -v a0="$a0" -v a1="$a1" 'BEGIN {
  printf "  host, whole process:          %7.1f ms (%.1f-%.1f)   host / curl: %.2fx   host / aria2c: %.2fx\n", h, h0, h1, h / c, h / a
  printf "  host, download phase alone:   %7.1f ms (%.1f-%.1f)   phase / curl: %.2fx\n", p, p0, p1, p / c
  printf "  curl --parallel-max 8:        %7.1f ms (%.1f-%.1f)\n", c, c0, c1
  printf "  aria2c -j8:                   %7.1f ms (%.1f-%.1f)\n", a, a0, a1 }'
