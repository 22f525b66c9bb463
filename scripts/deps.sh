#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, when any is missing.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-serialport-dev qt6-translations-l10n libgl-dev
          libgtest-dev libgmock-dev googletest libbenchmark-dev
          xvfb xauth xdotool x11-utils imagemagick fonts-dejavu-core
          libx11-dev dpkg-dev file lintian libcli11-dev nlohmann-json3-dev libsimdjson-dev libssl-dev jq
          bash-completion python3-jsonschema libarchive-dev tshark clang-format clang-tidy git
          python3-xlib weston qt6-wayland python3-pyatspi at-spi2-core dbus-daemon)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
