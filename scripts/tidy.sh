#!/usr/bin/env bash
# The static checks of .clang-tidy over the production sources (src/, tools/) of a configured build:
# scripts/tidy.sh [build folder]. By default it configures the `tidy` preset (nothing is built), whose compile
# commands name every source on its own: the release build compiles them eight to a unit. The tests are left
# out: the optional-access analysis cannot see through gtest's ASSERT macros, and their speed is not a product
# property.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -eq 0 ]; then
  cmake --preset tidy >/dev/null
  build=build/tidy
else
  build="$1"
fi
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 2; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if run-clang-tidy-16 -p "$build" -j "$(nproc)" -quiet "$PWD/(src|tools)/" >"$out" 2>&1; then
  echo "clang-tidy: no findings"
else
  grep -E -A3 "(error|warning): " "$out" | grep -v "warnings generated" >&2 || cat "$out" >&2
  exit 1
fi
