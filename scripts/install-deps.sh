#!/usr/bin/env bash
# Installs what the build, the tests and the tools need on Debian 12.
# Safe to run again: apt-get only installs what is missing.
#   scripts/install-deps.sh          the build and the tests
#   scripts/install-deps.sh fuzz     and clang with libFuzzer (for scripts/run-fuzz.sh)
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config git patch
  juce-modules-source fst-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  openbox libxtst-dev   # on-screen tests: a window manager, and real mouse and keys
  libx11-dev libxext-dev   # the measuring programs watch the screen (shared-memory pictures)
  php-cli
  fonts-dseg fonts-league-spartan
  fonts-liberation   # the face of marked bank slots (Arial's metrics, a true italic)
  strace
)

if [ "${1:-}" = "fuzz" ]; then
  PACKAGES+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
