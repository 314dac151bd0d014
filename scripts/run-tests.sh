#!/usr/bin/env bash
# The test command: installs what is missing, builds everything and runs every test through
# CTest: the persistence tests under the sanitizers first, a minute of fuzzing per target,
# then the whole suite, in CI the Debian package installed into clean Debian 12 and 13 roots and
# the Ardour host tests on Ardour 8.12 in a clean Debian 13 root, then the whole suite again on
# JUCE 8.0.12 when its source is there (VESK_WITH_JUCE8=0 skips that pass on purpose).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESK_BUILD_DIR:-$root/build}"

# Each stage's heading says how long the run has taken so far, so a slow stage shows in the log.
stage() {
    echo
    echo "== $1 (after $SECONDS s)"
}

bash "$root/scripts/install-deps.sh"
# pluginval, the validator the suite runs on the VST3 and LV2: built once per machine from
# ../shared/pluginval/ (about seven minutes), then reused.
if ! command -v pluginval >/dev/null && [ -f "$root/../shared/pluginval/build-pluginval.sh" ]; then
    bash "$root/../shared/pluginval/build-pluginval.sh"
fi
stage "The build"
bash "$root/scripts/build.sh"

status=0
stage "The sanitizer configuration"
bash "$root/scripts/sanitizer-tests.sh" || status=1
stage "Fuzzing"
bash "$root/scripts/fuzz.sh" || status=1

stage "The circuit library on ARM64, cross-built and run under qemu"
bash "$root/scripts/arm64-tests.sh" || status=1

stage "The whole suite"
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 600) || status=1

for root_release in "bookworm:Debian 12" "trixie:Debian 13"; do
    suite="${root_release%%:*}"
    stage "The Debian package in a clean ${root_release#*:} root"
    if [ "${CI:-}" = true ] || [ "${VESK_CLEAN_ROOT_CHECK:-0}" = 1 ]; then
        bash "$root/scripts/check-package-in-clean-debian.sh" "$build" "$suite" || status=1
    else
        echo "skipped outside CI (VESK_CLEAN_ROOT_CHECK=1 runs it; needs root and Debian's mirror)"
    fi
done

stage "The Ardour host tests on Ardour 8.12 in a clean Debian 13 root"
if [ "${CI:-}" = true ] || [ "${VESK_ARDOUR8_CHECK:-0}" = 1 ]; then
    bash "$root/scripts/ardour8-host-tests.sh" "$build" || status=1
else
    echo "skipped outside CI (VESK_ARDOUR8_CHECK=1 runs it; needs root and Debian's mirror)"
fi

stage "The whole suite on JUCE 8.0.12"
if [ "${VESK_WITH_JUCE8:-1}" = 0 ]; then
    echo "JUCE 8.0.12 suite skipped on request (VESK_WITH_JUCE8=0)"
else
    bash "$root/scripts/juce8-tests.sh" || status=1
fi

echo
echo "== Done after $SECONDS s"
exit $status
