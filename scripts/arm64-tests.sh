#!/usr/bin/env bash
# Cross-builds the circuit library and its tests for 64-bit ARM and runs them under
# qemu-user, HOME in a temporary folder like every test run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESK_ARM64_BUILD_DIR:-$root/build-arm64}"

cmake -S "$root/scripts/arm64" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/scripts/arm64/aarch64-linux-gnu.cmake"
cmake --build "$build" -j "${VESK_JOBS:-$(nproc)}" --target vesk-schematic-tests

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
# The host rate table measures sound, not bits, and takes well over ten minutes under
# emulation; the golden renders and the lane comparisons prove the same bits here.
HOME="$home" QEMU_LD_PREFIX=/usr/aarch64-linux-gnu qemu-aarch64 "$build/vesk-schematic-tests" \
    --gtest_filter='-HostRates.*'
