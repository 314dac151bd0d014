#!/usr/bin/env bash
# Every built piece reports the project's one version number.
#
#   check-versions.sh VERSION RENDERER CONTACT_SHEET STANDALONE LV2_BUNDLE
#
# The tools and the Standalone answer --version with their name and the number; the LV2
# description carries it as doap:revision and, as LV2 has only two numbers, with the major
# number as lv2:minorVersion and minor * 1000 + patch as lv2:microVersion. (The VST3's
# version is checked through the framework's VST3 hosting, in the JUCE host tests.)
set -u

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -eq 5 ] || fail "usage: check-versions.sh VERSION RENDERER CONTACT_SHEET STANDALONE LV2_BUNDLE"
version="$1"
renderer="$2"
contact_sheet="$3"
standalone="$4"
lv2_bundle="$5"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home"

IFS=. read -r major minor patch <<< "$version"
[ -n "$patch" ] || fail "'$version' is not major.minor.patch"

expect_answer() {
    local expected="$1"
    shift
    local answer status
    answer="$(timeout 60 "$@" --version 2>"$work/stderr")"
    status=$?
    [ $status -eq 0 ] || fail "$1 --version exited with status $status: $(cat "$work/stderr")"
    [ "$answer" = "$expected" ] || fail "$1 --version answered '$answer', not '$expected'"
    echo "$expected"
}

expect_answer "vesk-q84d-render $version" "$renderer"
expect_answer "vesk-contact-sheet $version" "$contact_sheet"
expect_answer "Vesk Q84D $version" "$standalone"

ttl="$lv2_bundle/dsp.ttl"
[ -f "$ttl" ] || fail "no LV2 description at '$ttl'"
grep -q "lv2:minorVersion $major ;" "$ttl" || fail "the LV2 description's minor version is not $major: $(grep minorVersion "$ttl")"
grep -q "lv2:microVersion $((minor * 1000 + patch)) ;" "$ttl" \
    || fail "the LV2 description's micro version is not $((minor * 1000 + patch)): $(grep microVersion "$ttl")"
grep -q "doap:revision \"$version\"" "$ttl" || fail "the LV2 description's revision is not $version"
echo "LV2 description: $major.$((minor * 1000 + patch)), revision $version"
