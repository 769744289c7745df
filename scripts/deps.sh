#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need; a no-op when all are present.
set -euo pipefail
packages=(
  g++ cmake ninja-build pkg-config xz-utils curl
  liblua5.3-dev libasio-dev libcurl4-openssl-dev nlohmann-json3-dev liblzma-dev libssl-dev
  libpcre2-dev libutfcpp-dev libfmt-dev libsqlite3-dev libglm-dev libstb-dev libcli11-dev
  libgtest-dev libgmock-dev libbenchmark-dev fonts-dejavu-core
  clang-16 libclang-rt-16-dev clang-tidy-16 clang-format
  libfreetype-dev fonts-wqy-microhei
  libsndfile1-dev libopenal-dev libbullet-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb
  libconcurrentqueue-dev librecast-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}" >&2
if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
