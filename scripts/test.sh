#!/usr/bin/env bash
# Builds the project and runs the whole test suite: scripts/test.sh [preset] (default: release).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-release}"
scripts/deps.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
