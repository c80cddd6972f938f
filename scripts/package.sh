#!/usr/bin/env bash
# Builds the Debian package from the release build and checks it: its file list, lintian (no
# errors; warnings are listed), desktop-file-validate, appstreamcli validate, and a run of the
# packaged tavrixctl against the packaged tavrix-vkbd from a throw-away root made with dpkg -x.
# Usage: scripts/package.sh [--no-build]   (--no-build: package the existing release build)
set -euo pipefail
cd "$(dirname "$0")/.."
root_dir=$PWD
build=build/release
out=$build/package

if [ "${1:-}" != "--no-build" ]; then
  bash scripts/setup.sh
  cmake --preset release >/dev/null
  cmake --build --preset release
fi

rm -rf "$out"
(cd "$build" && cpack -G DEB -B "$root_dir/$out" >/dev/null)
shopt -s nullglob
debs=("$out"/tavrix_*_*.deb)
[ ${#debs[@]} -eq 1 ] || { echo "package.sh: expected one tavrix_<version>_<arch>.deb in $out" >&2; exit 1; }
deb=${debs[0]}
echo "package: $deb"

fail=0
problem() { echo "package.sh: $*" >&2; fail=1; }

# The file list: programs, library, data, rule, desktop file, icons, metainfo, manual pages.
listing=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|')
expect=(
  /usr/lib/tavrix/tavrix /usr/lib/tavrix/tavrixctl /usr/lib/tavrix/tavrix-vkbd
  /usr/lib/tavrix/libUsbRelay.so /usr/bin/tavrix /usr/bin/tavrixctl /usr/bin/tavrix-vkbd
  /usr/lib/tavrix/Lang0409.ini /usr/lib/tavrix/Help/index.html /usr/lib/tavrix/Skins/
  /usr/lib/udev/rules.d/70-tavrix.rules
  /usr/share/applications/tavrix.desktop
  /usr/share/metainfo/org.tavrix.Tavrix.metainfo.xml
  /usr/share/man/man1/tavrix.1.gz /usr/share/man/man1/tavrixctl.1.gz /usr/share/man/man1/tavrix-vkbd.1.gz
  /usr/share/bash-completion/completions/tavrixctl
  /usr/share/doc/tavrix/copyright /usr/share/doc/tavrix/changelog.gz
)
for size in 16 22 24 32 48 64 128 256; do
  expect+=("/usr/share/icons/hicolor/${size}x${size}/apps/tavrix.png")
done
for path in "${expect[@]}"; do
  grep -qxF -- "$path" <<<"$listing" || problem "missing from the package: $path"
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6' || problem "Depends lacks the Qt libraries: dpkg-shlibdeps did not run"

# lintian: errors fail, warnings are shown (docs/packaging.md says why each stays).
lintian_out=$(lintian --tag-display-limit 0 "$deb" 2>&1 || true)
[ -n "$lintian_out" ] && echo "$lintian_out"
grep -q '^E: ' <<<"$lintian_out" && problem "lintian reports errors"

scratch=$(mktemp -d)
vkbd_socket=$scratch/vkbd.sock
cleanup() {
  if [ -S "$vkbd_socket" ]; then
    TAVRIX_VKBD_SOCKET=$vkbd_socket "$scratch/root/usr/bin/tavrix-vkbd" quit >/dev/null 2>&1 || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
dpkg -x "$deb" "$scratch/root"

desktop-file-validate "$scratch/root/usr/share/applications/tavrix.desktop" || problem "desktop-file-validate"
appstreamcli validate --no-net "$scratch/root/usr/share/metainfo/org.tavrix.Tavrix.metainfo.xml" \
  || problem "appstreamcli validate"

# The installed programs, run from the throw-away root: tavrixctl starts the tavrix-vkbd beside
# it and reads the information block.
mkdir -m 0700 "$scratch/run" "$scratch/data"
info=$(env -i PATH=/usr/bin:/bin HOME="$scratch" XDG_RUNTIME_DIR="$scratch/run" \
       XDG_DATA_HOME="$scratch/data" TAVRIX_VKBD_SOCKET="$vkbd_socket" \
       "$scratch/root/usr/bin/tavrixctl" --simulate info --json) || problem "tavrixctl --simulate info failed"
echo "tavrixctl --simulate info: $info"
grep -q '"macroCapacity":' <<<"$info" || problem "tavrixctl --simulate info printed no information block"
version=$(env -i PATH=/usr/bin:/bin HOME="$scratch" "$scratch/root/usr/bin/tavrix" --version 2>&1) \
  || problem "tavrix --version failed from the package"
echo "tavrix --version: $version"

[ $fail -eq 0 ] && echo "package.sh: $deb passes" || exit 1
