#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Brellisk needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev llvm lld
  libcurl4-openssl-dev libssl-dev libxml2-dev libsqlite3-dev libcpp-httplib-dev nlohmann-json3-dev
  libcairo2-dev libpng-dev zlib1g-dev libpango1.0-dev libsdl2-dev librsvg2-dev libgdk-pixbuf-2.0-dev
  libjpeg62-turbo-dev libturbojpeg0-dev libqrencode-dev libzxing-dev libicu-dev
  fonts-wqy-microhei fonts-noto-color-emoji
  xvfb xauth xdotool imagemagick
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
