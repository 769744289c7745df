#!/usr/bin/env bash
# Start-up of the demo, from the host's process start to the line its Main.Init prints, with frames paced to
# 30 per second as on a device, against the same run with --fast (frames back to back) in the same session.
# Two cases: a first run that downloads the changed bundles, and a second run that finds nothing to
# download. Each is run several times; the medians and their ratio are printed.
#
#   bench/app/boot.sh [RUNS]        (needs a release build: cmake --build --preset release)
#   BOOT_TRACE=1 bench/app/boot.sh  one paced first run, each console line with its milliseconds since the
#                                   spawn (BOOT_TRACE_ARGS=--fast for a fast one)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo="$(pwd)"
bin="$repo/build/release/bin"
demo="$repo/examples/demo"
runs="${1:-7}"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/v1" "$work/v2" "$work/scripts-v2"
cp -r "$demo/assets/." "$work/v1/"
"$bin/harlpack" scripts pack "$demo/scripts" "$work/v1/scripts.bytes" >/dev/null
"$bin/harlpack" bundles build "$work/v1" "$work/client/StreamingAssets/Linux" --platform linux >/dev/null
cp -r "$demo/assets/." "$work/v2/"
cp -r "$demo/update/assets/." "$work/v2/"
cp -r "$demo/scripts/." "$work/scripts-v2/"
cp -r "$demo/update/scripts/." "$work/scripts-v2/"
"$bin/harlpack" scripts pack "$work/scripts-v2" "$work/v2/scripts.bytes" >/dev/null
"$bin/harlpack" bundles build "$work/v2" "$work/server/res/Linux" --platform linux >/dev/null

"$bin/harlserver" all --root "$work/server" --update-port 0 --game-port 0 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q "update: serving" "$work/server.log" && grep -q "game: listening" "$work/server.log" && break
  sleep 0.1
done
update_url="$(sed -n 's/.*update: serving .* on \(http:[^ ]*\).*/\1/p' "$work/server.log" | head -n 1)"
game_port="$(sed -n 's/.*game: listening on [^ ]*:\([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)"
cat >"$work/server/version.txt" <<JSON
{"code": 0, "data": {"isUpdateClient": 0, "isUpdateRes": 1, "version": "1.0.0",
 "clientUrl": "${update_url}client/client.apk", "resUrl": "${update_url}res/", "resVersion": "1.1.0.5"}}
JSON

# Milliseconds from the spawn of the host to its "Main.Init" line; the host is then stopped.
time_to_init() {
  perl -MTime::HiRes=time -e '
    my $start = time;
    my $pid = open(my $err, "-|") // die "fork: $!";
    if ($pid == 0) { open(STDERR, ">&STDOUT"); exec @ARGV or die "exec: $!"; }
    while (my $line = <$err>) {
      printf STDERR "%8.1f %s", (time - $start) * 1000, $line if $ENV{BOOT_TRACE};
      if ($line =~ /Main\.Init/) { printf "%.1f\n", (time - $start) * 1000; kill "TERM", $pid; last; }
    }
    waitpid($pid, 0);
  ' "$bin/harlhost" --boot-scene update --platform linux \
    --data-path "$work/client" --streaming-path "$work/client/StreamingAssets" \
    --persistent-path "$work/client/persistent" \
    --set "RequestUpdateUrl=${update_url}version.txt" \
    --set SocketAddress=127.0.0.1 --set "SocketPort=$game_port" \
    --audio none --render none --seconds 10 "$@"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

measure() {  # first|second, then the host's extra options
  local kind="$1"
  shift
  for _ in $(seq 1 "$runs"); do
    if [ "$kind" = first ]; then rm -rf "$work/client/persistent"; fi
    time_to_init "$@"
  done | median
}

if [ -n "${BOOT_TRACE:-}" ]; then
  # shellcheck disable=SC2086
  time_to_init ${BOOT_TRACE_ARGS:-}
  exit 0
fi

# The second-run case needs a persistent folder that is up to date.
time_to_init --fast >/dev/null

for kind in first second; do
  paced="$(measure "$kind")"
  fast="$(measure "$kind" --fast)"
  awk -v k="$kind" -v p="$paced" -v f="$fast" \
    'BEGIN { printf "start to Main.Init, %s run: %7.1f ms paced, %6.1f ms --fast: %6.2fx\n", k, p, f, p / f }'
done
