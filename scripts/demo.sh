#!/usr/bin/env bash
# The main job: builds the host and runs the start-up sequence headless, then quits cleanly.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
build/release/bin/harlhost --boot-scene direct --data-path "$work" --frames 10 --fast
