#!/usr/bin/env bash
# The main job, end to end: builds everything, packs the demo's scripts and assets twice (the version shipped
# inside the client, and a newer one on the update server), starts the development servers on free loopback
# ports, and runs the host with the update boot scene: version check, download of what changed, manifests,
# script archive, Main.Init, a platform login through the simulated Android activity, the login screen (a
# recorded input types a name and clicks the login button; a chat line in rich text with a link and an
# inline coin under it), connection, login,
# messages with heartbeats, resource loads, a unit's behaviour tree (a Lua task) walking a baked navigation
# mesh, a crate drawn by the renderer behind the screens, a screenshot of the last frame, a clean quit.
# A second run then finds nothing to download.
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
bin="$repo/build/release/bin"
demo="$repo/examples/demo"

work="$(mktemp -d)"
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
say() { printf '\n=== %s\n' "$*" >&2; }

# Version 1 ships in the client: its bundles are the inner bundle folder under streaming assets.
say "packing version 1 (shipped with the client)"
mkdir -p "$work/v1"
cp -r "$demo/assets/." "$work/v1/"
"$bin/harlpack" scripts pack "$demo/scripts" "$work/v1/scripts.bytes"
"$bin/harlpack" bundles build "$work/v1" "$work/client/StreamingAssets/Linux" --platform linux

# Version 2 is on the update server: one changed script and one changed asset.
say "packing version 2 (on the update server)"
mkdir -p "$work/v2" "$work/scripts-v2"
cp -r "$demo/assets/." "$work/v2/"
cp -r "$demo/update/assets/." "$work/v2/"
cp -r "$demo/scripts/." "$work/scripts-v2/"
cp -r "$demo/update/scripts/." "$work/scripts-v2/"
"$bin/harlpack" scripts pack "$work/scripts-v2" "$work/v2/scripts.bytes"
"$bin/harlpack" bundles build "$work/v2" "$work/server/res/Linux" --platform linux

say "starting the development servers"
"$bin/harlserver" all --root "$work/server" --update-port 0 --game-port 0 >"$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do
  grep -q "update: serving" "$work/server.log" && grep -q "game: listening" "$work/server.log" && break
  sleep 0.1
done
update_url="$(sed -n 's/.*update: serving .* on \(http:[^ ]*\).*/\1/p' "$work/server.log" | head -n 1)"
game_port="$(sed -n 's/.*game: listening on [^ ]*:\([0-9]*\).*/\1/p' "$work/server.log" | head -n 1)"
[ -n "$update_url" ] && [ -n "$game_port" ] || { cat "$work/server.log" >&2; exit 1; }
echo "update server at $update_url, game server on port $game_port" >&2

# The version document offers resource version 1.1.0.5; the client ships 1.1.0.4.
cat >"$work/server/version.txt" <<JSON
{"code": 0, "data": {"isUpdateClient": 0, "isUpdateRes": 1, "version": "1.0.0",
 "clientUrl": "${update_url}client/client.apk", "resUrl": "${update_url}res/", "resVersion": "1.1.0.5"}}
JSON

run_host() {
  "$bin/harlhost" --boot-scene update --platform linux \
    --data-path "$work/client" --streaming-path "$work/client/StreamingAssets" \
    --persistent-path "$work/client/persistent" \
    --set "RequestUpdateUrl=${update_url}version.txt" \
    --set SocketAddress=127.0.0.1 --set "SocketPort=$game_port" --set heartbeat=300 \
    --android-activity "$demo/android-activity.json" \
    --input "$demo/login-input.jsonl" \
    --audio "$out/sound.wav" \
    --seconds 30
}

# Each run's console and the screenshot of its last frame land in build/demo/.
out="$repo/build/demo"
mkdir -p "$out"
say "first run: the update downloads what changed"
run_host 2>&1 | tee "$out/run1.log" >&2
say "second run: everything is up to date"
run_host 2>&1 | tee "$out/run2.log" >&2
cp "$work/client/persistent/screenshot.png" "$out/screenshot.png"
echo "screenshot of the last frame: $out/screenshot.png (log: $out/run2.log)" >&2
echo "what the second run played (the click on the crate), captured: $out/sound.wav" >&2

say "orbit camera: a replayed drag turns the view round the model, a wheel pinch zooms in"
"$bin/harlhost" --platform windows-editor --boot-scene direct --data-path "$demo/orbit" --fast \
  --resolution 960x540 --input "$demo/orbit/input.jsonl" \
  --screenshot "4:$out/orbit-before.png" --screenshot "80:$out/orbit-after.png" --frames 81 2>&1 |
  tee "$out/orbit.log" >&2
echo "orbit screenshots: $out/orbit-before.png, $out/orbit-after.png" >&2

say "fog map: a scout's path opens the fog over an island, a point every few frames"
"$bin/harlhost" --platform windows-editor --boot-scene direct --data-path "$demo/fog" --fast \
  --resolution 960x540 --screenshot "70:$out/fog-map.png" --frames 71 2>&1 | tee "$out/fog.log" >&2
echo "fog map screenshot: $out/fog-map.png" >&2

say "server log"
cat "$work/server.log" >&2
