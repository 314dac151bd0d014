#!/usr/bin/env bash
# Runs pluginval (Tracktion's plug-in validator, GPLv3: a test tool, never linked into the
# product) at its strictest level on one built plug-in with one fixed seed, so a run fails the
# same way every time. The test command builds pluginval once per machine
# (scripts/run-tests.sh, from ../shared/pluginval/); a machine without it fails here.
#
#   run-pluginval.sh vst3 BUNDLE SEED
#   run-pluginval.sh lv2 BUNDLE SEED URI
set -euo pipefail
format="$1" bundle="$2" seed="$3" uri="${4:-}"

pluginval="$(command -v pluginval || true)"
if [ -z "$pluginval" ]; then
    echo "pluginval is not installed: bash scripts/run-tests.sh builds it from ../shared/pluginval/" >&2
    exit 1
fi

# The validator, the plug-in and JUCE's LV2 host read and write under HOME: a throw-away one.
home="$(mktemp -d "${TMPDIR:-/tmp}/vesk-pluginval.XXXXXX")"
trap 'rm -rf "$home"' EXIT
export HOME="$home"

case "$format" in
    vst3) target="$bundle" ;;
    # JUCE's LV2 host finds a plug-in by URI only in ~/.lv2 and the system folders.
    lv2) mkdir -p "$home/.lv2" && ln -s "$bundle" "$home/.lv2/" && target="$uri" ;;
    *) echo "unknown format $format" >&2; exit 2 ;;
esac

log="$home/pluginval.log"
status=0
timeout 900 xvfb-run -a "$pluginval" --strictness-level 10 --random-seed "$seed" --validate "$target" > "$log" 2>&1 || status=$?
# Only the failures and the verdict; the whole log when it failed.
if [ "$status" -ne 0 ] || grep -q "FAILED" "$log" || ! grep -q "Num plugins found: 1" "$log" \
    || ! grep -q "Completed tests in pluginval / Fuzz parameters" "$log"; then
    cat "$log"
    echo "pluginval failed on the $format with seed $seed (exit status $status)" >&2
    exit 1
fi
grep -E "Random seed|Strictness" "$log"
echo "pluginval passed on the $format with seed $seed"
