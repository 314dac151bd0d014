# Sourced by the scripts that run something in a clean Debian root made with debootstrap
# (scripts/check-package-in-clean-debian.sh, scripts/ardour8-host-tests.sh): what they need
# of the machine, where the roots are cached and where they come from.
#
#   VESK_DEBOOTSTRAP_CACHE   the cached roots' folder (default $TMPDIR/vesk-debootstrap)
#   VESK_DEBIAN_MIRROR       Debian's mirror (default http://deb.debian.org/debian)

cache="${VESK_DEBOOTSTRAP_CACHE:-${TMPDIR:-/tmp}/vesk-debootstrap}"
mirror="${VESK_DEBIAN_MIRROR:-http://deb.debian.org/debian}"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Root, debootstrap and unshare, or the reason they are missing.
require_root_tools() {
    [ "$(id -u)" -eq 0 ] || fail "debootstrap and chroot need root"
    command -v debootstrap > /dev/null || fail "debootstrap is missing: install Debian's debootstrap (scripts/install-deps.sh)"
    command -v unshare > /dev/null || fail "unshare is missing (util-linux)"
}

# The Debian release a suite name stands for, as the scripts print it.
debian_release_of() {
    case "$1" in
        bookworm) echo "Debian 12" ;;
        trixie) echo "Debian 13" ;;
        *) echo "Debian $1" ;;
    esac
}

# Sets minbase_tar to the cached tarball of a clean minimal root of the suite, made with
# debootstrap (in the scratch folder given) the first time.
make_cached_minbase() {
    local suite="$1" scratch="$2"
    mkdir -p "$cache"
    minbase_tar="$cache/$suite-minbase.tar"
    [ -f "$minbase_tar" ] && return 0

    rm -rf "$scratch/base"
    debootstrap --variant=minbase "$suite" "$scratch/base" "$mirror" > "$scratch/debootstrap.log" 2>&1 \
        || { tail -30 "$scratch/debootstrap.log"; fail "debootstrap $suite failed"; }
    tar -C "$scratch/base" -cf "$minbase_tar.partial" . && mv "$minbase_tar.partial" "$minbase_tar"
    rm -rf "$scratch/base"
}
