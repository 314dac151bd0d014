#!/usr/bin/env bash
# Builds CLAP's own validator, clap-validator 0.4.1, once per machine, and prints its path.
#
# The build is the one beside the project (../shared/clap/build-clap-validator.sh: Debian 12's
# Rust and crates, offline, about 3 minutes on two cores) with one fix of ours on top: 0.4.1
# locks its preset list twice when a preset file holds more than one preset, and waits for
# itself forever, so it can never crawl a plug-in's factory presets
# (tests/hosts/clap/clap-validator-begin-preset-lock.patch). The result goes to a folder of its
# own, so a stock clap-validator elsewhere on the machine stays as it is.
#
#   VESK_CLAP_SHARED=<folder with the archives and the build script>   (default ../shared/clap)
#   VESK_CLAP_VALIDATOR_PREFIX=<install prefix>   (default /usr/local/lib/vesk-clap-validator-0.4.1-1)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
shared=${VESK_CLAP_SHARED:-$here/../shared/clap}
prefix=${VESK_CLAP_VALIDATOR_PREFIX:-/usr/local/lib/vesk-clap-validator-0.4.1-1}
binary=$prefix/bin/clap-validator

if [ -x "$binary" ]; then
    echo "$binary"
    exit 0
fi

if [ ! -f "$shared/build-clap-validator.sh" ]; then
    echo "build-clap-validator: no $shared/build-clap-validator.sh (the clap-validator sources beside the project)" >&2
    exit 1
fi

# Two test runs at once build it once.
exec 9>"${TMPDIR:-/tmp}/vesk-clap-validator-build.lock"
flock 9
if [ -x "$binary" ]; then
    echo "$binary"
    exit 0
fi

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for archive in "$shared"/*.tar.xz; do
    ln -s "$archive" "$stage/"
done
cp "$shared/build-clap-validator.sh" "$stage/"
cat "$shared/clap-validator-0.4.1-debian12.patch" "$here/tests/hosts/clap/clap-validator-begin-preset-lock.patch" \
    > "$stage/clap-validator-0.4.1-debian12.patch"

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

# The packages are Debian's; once they are there, nothing needs the network.
skip_apt=0
if dpkg-query -W -f='${Status}\n' rustc-web cargo-web librust-clap-dev librust-rand-xoshiro-dev 2>/dev/null \
        | grep -c "install ok installed" | grep -qx 4; then
    skip_apt=1
fi

$sudo env WORKDIR="$stage/work" PREFIX="$prefix" SKIP_APT="$skip_apt" JOBS="${JOBS:-2}" \
    nice -n 10 bash "$stage/build-clap-validator.sh" >&2
echo "$binary"
