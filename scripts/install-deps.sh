#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools need.
# Idempotent: packages already installed are skipped, and the package lists are
# refreshed only when something has to be installed.
set -euo pipefail

packages=(
    # toolchain
    cmake g++ make ccache pkg-config
    # the framework (JUCE 7.0.5 modules, its CMake package and juceaide) and what it links
    juce-modules-source juce-tools
    libasound2-dev libfreetype-dev libfontconfig1-dev libpng-dev libjpeg-dev zlib1g-dev
    libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
    # tests and benchmarks
    libgtest-dev libgmock-dev libbenchmark-dev
    # instruction counts of the engine benchmarks (callgrind), steady on a busy machine, and
    # the static waveshaper the LV2 CPU comparison measures against
    valgrind calf-plugins
    # the document parser (linked statically), and clang with libFuzzer for the fuzz targets
    libpugixml-dev clang libclang-rt-14-dev
    # hosts the built plug-in is checked in
    liblilv-dev lilv-utils lv2-dev xvfb xauth
    # a window manager for the editor on a virtual desktop, and the tools that drive and measure windows
    openbox x11-utils xdotool
    # jalv, an LV2 host whose window the editor is checked in, and the JACK server it plays through
    jalv jackd2
    # man pages from the tools' --help, and the Debian package (cpack -G DEB with dpkg-shlibdeps),
    # its checks (lintian, the desktop entry's and AppStream validators) and the clean-root check
    help2man dpkg-dev file lintian desktop-file-utils appstream debootstrap
    # the circuit's maths accuracy tool, and its ARM64 build run under qemu
    libmpfr-dev g++-aarch64-linux-gnu qemu-user
    # Ardour 7, driven headless through its Lua session tool
    ardour
    # CLAP: clap-info's JSON library, and Qtractor, whose plug-in scanner loads the CLAP
    libjsoncpp-dev qtractor
    # the artwork generator
    python3 python3-numpy python3-pil fonts-dejavu-core
    # the test that watches preset and size files reach the disk before they replace the old ones
    strace
    # a FAT drive for the tools' output files: an image made by mkfs.vfat, mounted through the
    # kernel or, where it has no vfat, through FUSE
    dosfstools fusefat
    # the locales names are compared under in the tests (Turkish letter case rules, German)
    locales
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

if [ ${#missing[@]} -eq 0 ]; then
    echo "install-deps: all ${#packages[@]} packages are installed"
else
    echo "install-deps: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The locales the name comparison tests run under, made from the locales package's sources.
for locale in tr_TR de_DE; do
    if ! locale -a 2>/dev/null | grep -qx "$locale.utf8"; then
        echo "install-deps: generating the locale $locale.UTF-8"
        $sudo localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
    fi
done
