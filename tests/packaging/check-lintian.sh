#!/usr/bin/env bash
# Runs Debian's lintian on the built package: no error and no warning may be left (the one
# override the package ships gives its reason in packaging/linux/debian/lintian-overrides; it is
# shown too). Then checks what lintian leaves alone: every binary stripped, with its
# build ID kept.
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
# Judged from the report rather than --fail-on, which with --show-overrides (lintian 2.116)
# also fails on the tags it was told to override.
lintian --display-info --show-overrides "$deb" > "$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
for level in E W I N O; do
    printf '%s: %s  ' "$level" "$(grep -c "^$level: " "$work/lintian.log" || true)"
done
echo
[ "$status" -eq 0 ] || { echo "FAIL: lintian could not check $(basename "$deb") (exit status $status)"; exit 1; }
! grep -q '^[EW]: ' "$work/lintian.log" || { echo "FAIL: lintian reports errors or warnings on $(basename "$deb")"; exit 1; }

# Stripped, yet each binary keeps the build ID that ties it to its debugging symbols.
dpkg-deb -x "$deb" "$work/contents"
binaries=0
while IFS= read -r -d '' file; do
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    binaries=$((binaries + 1))
    description="$(file -b "$file")"
    case "$description" in
        *"not stripped"*) echo "FAIL: ${file#"$work/contents"} is not stripped"; status=1 ;;
    esac
    readelf -n "$file" | grep -q "Build ID" || { echo "FAIL: ${file#"$work/contents"} has no build ID"; status=1; }
done < <(find "$work/contents" -type f -print0)
[ "$binaries" -ge 5 ] || { echo "FAIL: only $binaries binaries in the package"; status=1; }
[ "$status" -eq 0 ] || exit 1
echo "$binaries binaries, each stripped with its build ID"
echo "lintian: $(basename "$deb") has no error and no warning"
