#!/usr/bin/env bash
# Runs Debian's lintian on the built package: no error and no warning may be left. The
# overrides the package ships (packaging/linux/debian/lintian-overrides) say why each is there.
# Usage: check-lintian.sh PACKAGE_DIR (the one vesk-q84d_*.deb in it)
set -euo pipefail
debs=("$1"/vesk-q84d_*.deb)
deb="${debs[0]}"

command -v lintian > /dev/null || { echo "FAIL: lintian is missing: install Debian's lintian (scripts/install-deps.sh)"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: no package at $deb"; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

status=0
lintian --fail-on error,warning --display-info --show-overrides "$deb" > "$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
for level in E W I N O; do
    printf '%s: %s  ' "$level" "$(grep -c "^$level: " "$work/lintian.log" || true)"
done
echo
[ "$status" -eq 0 ] || { echo "FAIL: lintian reports errors or warnings on $(basename "$deb")"; exit 1; }
echo "lintian: $(basename "$deb") has no error and no warning"
