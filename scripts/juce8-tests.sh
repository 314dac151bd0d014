#!/usr/bin/env bash
# The whole suite a second time, built on JUCE 8.0.12 in a build folder of its own
# (build-juce8), with the editor preview compared against the default build's Standalone.
#
# The framework comes from, in this order: VESK_JUCE8_SOURCE_DIR (an unpacked JUCE 8.0.12
# tree), or the archive VESK_JUCE8_ARCHIVE (default: ../shared/juce/juce-8.0.12.tar.xz beside
# the project's folder), unpacked once outside the project into VESK_JUCE8_UNPACK_DIR
# (default: $TMPDIR/vesk-juce-8.0.12). Without either, the step is skipped with a line saying so.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VESK_JUCE8_BUILD_DIR:-$root/build-juce8}"
reference_build="${VESK_BUILD_DIR:-$root/build}"
jobs="${VESK_JOBS:-$(nproc)}"
archive="${VESK_JUCE8_ARCHIVE:-$root/../shared/juce/juce-8.0.12.tar.xz}"
source_dir="${VESK_JUCE8_SOURCE_DIR:-}"

if [ -z "$source_dir" ]; then
    if [ ! -f "$archive" ]; then
        echo "JUCE 8.0.12 suite skipped: no JUCE 8.0.12 source (set VESK_JUCE8_SOURCE_DIR, or put the archive at $archive)"
        exit 0
    fi
    source_dir="${VESK_JUCE8_UNPACK_DIR:-${TMPDIR:-/tmp}/vesk-juce-8.0.12}"
    if [ ! -f "$source_dir/CMakeLists.txt" ]; then
        echo "Unpacking $archive into $source_dir"
        unpacking="$(mktemp -d "${source_dir}.XXXXXX")"
        tar -xJf "$archive" -C "$unpacking"
        rm -rf "$source_dir"
        mv "$unpacking/JUCE-8.0.12" "$source_dir"
        rm -rf "$unpacking"
    fi
fi

reference_standalone="$reference_build/VeskQ84D_artefacts/Release/Standalone/Vesk Q84D"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVESK_JUCE_SOURCE_DIR="$source_dir" \
    -DVESK_REFERENCE_STANDALONE="$reference_standalone"
cmake --build "$build" -j "$jobs"
cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600
