#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and the demo need.
# Idempotent: packages already present are left alone.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libebml-dev libmatroska-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format valgrind python3
  libogg-dev libvorbis-dev libflac-dev libvpx-dev libx264-dev
  libopus-dev libaom-dev libx265-dev
  iso-codes
)
if [ "${MATROSKAENC_WITH_READERS:-0}" = 1 ]; then
  # Without recommended packages Firefox ESR has no system H.264 or AAC
  # decoder; the conformance tests leave such files to Chromium.
  packages+=(mediainfo chromium firefox-esr)
  # Node.js may come from elsewhere than Debian; only a missing one is installed.
  command -v node >/dev/null 2>&1 || packages+=(nodejs)
  command -v npm >/dev/null 2>&1 || packages+=(npm)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
"${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
