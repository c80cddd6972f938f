#!/usr/bin/env bash
# Installs every Debian package that building, testing and running Tavrix needs.
# Safe to run again; works as root or through sudo.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  # llvm-symbolizer-14: readable stacks in sanitizer and fuzzer reports (only recommended by clang)
  llvm-14
  # libraries
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libhidapi-dev libudev-dev nlohmann-json3-dev
  # handing media keys on to the desktop while the keyboard is grabbed (X11 and XTest)
  libxtst-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # running the windows headless and looking at them
  xvfb xauth imagemagick
  # a tray host under Xvfb, driving and inspecting X windows, raw frames to the instance channel
  trayer xdotool x11-utils python3
  # a StatusNotifier tray host on a session bus of its own, read from its side over D-Bus
  xfce4-panel xfconf dbus dbus-bin python3-dbus
  # a Wayland compositor without a screen, and Qt's Wayland plugin for a session without XWayland
  weston qt6-wayland
  # the Debian package and its checks (scripts/package.sh)
  dpkg-dev file lintian desktop-file-utils appstream
  # fonts: Latin labels and CJK language files
  fonts-dejavu-core fonts-wqy-microhei fontconfig
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
