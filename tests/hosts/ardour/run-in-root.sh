#!/usr/bin/env bash
# Runs a program inside a prepared Debian root (Ardour 8's, made by
# scripts/ardour8-host-tests.sh) in a mount namespace of its own, so that /proc, /dev and the
# bound folders go away with the program:
#
#   run-in-root.sh ROOT [--bind FOLDER]... -- [NAME=VALUE]... PROGRAM [ARGUMENT]...
#
# Each FOLDER appears at the same path inside the root, so paths need no translation. The
# program starts with only the NAME=VALUE environment given (and a plain PATH): nothing of the
# caller's environment reaches the root's programs. Every step ends in exec, so the caller
# sees the program's own exit status or signal. Needs root.
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: $0 ROOT [--bind FOLDER]... -- [NAME=VALUE]... PROGRAM [ARGUMENT]..." >&2; exit 2; }
root="$1"
shift
[ -x "$root/usr/bin/env" ] || { echo "run-in-root: $root is not a prepared root" >&2; exit 2; }

binds=()
while [ $# -gt 0 ] && [ "$1" = --bind ]; do
    binds+=("$2")
    shift 2
done
[ "${1:-}" = -- ] && shift

exec unshare -m bash -c '
set -euo pipefail
root="$1"
shift
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/dev/shm"
mount -t tmpfs tmpfs "$root/tmp"
while [ "$1" != -- ]; do
    mkdir -p "$root$1"
    mount --bind "$1" "$root$1"
    shift
done
shift
exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
' run-in-root "$root" "${binds[@]}" -- "$@"
