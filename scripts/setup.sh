#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Under CI (CI=true) a test whose tool is missing fails instead of skipping,
# so every program, locale and font a test needs belongs in this list.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build ccache pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-image-formats-plugins qt6-charts-dev libqt6opengl6-dev qt6-pdf-dev
  qt6-multimedia-dev gstreamer1.0-libav gstreamer1.0-plugins-base gstreamer1.0-plugins-good qt6-translations-l10n
  libsqlcipher-dev sqlcipher
  libcurl4-openssl-dev libzip-dev libxlsxwriter-dev libfreexl-dev libssl-dev
  libxss-dev libicu-dev unicode-data bzip2 dbus-daemon lld unzip zip
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  python3 python3-aiosmtpd python3-pyftpdlib
  fonts-wqy-microhei xvfb xauth x11-utils xdotool imagemagick poppler-utils
  cups-daemon cups-client cups-filters
  openssl desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# A German locale lets the tests prove that conversions ignore the user's locale.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  if ! dpkg-query -W -f='${Status}' locales 2>/dev/null | grep -q 'install ok installed'; then
    [ ${#missing[@]} -gt 0 ] || $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends locales
  fi
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
