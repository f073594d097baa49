#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need,
# only those that are missing. Runs apt-get as root or through sudo.
# libclang-rt-dev follows the default clang's version (Debian's llvm-defaults),
# so the sanitizer and fuzzer runtimes match the compiler on any release.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libgl-dev libxcb1-dev
  libjpeg62-turbo-dev libasound2-dev libsndfile1-dev
  libemf2svg-dev libwmf-dev libqt6svg6
  libgtest-dev libgmock-dev libbenchmark-dev netbase clang-format
  fonts-liberation poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
