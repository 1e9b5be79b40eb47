#!/usr/bin/env bash
# fresh-debian.sh -- runs a command as root in a brand-new minimal Debian 12, on a clone of the
# repository's committed HEAD, as on a machine where nothing was installed by hand
#
#   tools/package/fresh-debian.sh [--new-base] [COMMAND...]     (as root; default COMMAND: bash .ci/run)
#
# Whatever the command needs, the project's own scripts must install. The minimal system is made
# once with debootstrap (--variant=minbase, from the mirror this system's apt uses; about a
# minute) and kept as a tarball in $TARVENNA_FRESH_CACHE (default ~/.cache/tarvenna-fresh-debian);
# every run unpacks it into a new folder, clones HEAD into /project there, runs the command in
# /project with a clean environment, and throws the folder away. --new-base makes the tarball
# again first. The command's output goes to the terminal and to last-run.log in the cache; the
# tool ends with the command's exit status.
set -euo pipefail
usage() { echo "usage: tools/package/fresh-debian.sh [--new-base] [COMMAND...]" >&2; exit 2; }
new_base=0
case "${1:-}" in
  --new-base) new_base=1; shift ;;
  -h | --help) usage ;;
esac
[ "$(id -u)" -eq 0 ] || { echo "fresh-debian: run it as root: it mounts and chroots" >&2; exit 2; }
cd "$(dirname "$0")/../.."
top=$PWD
git rev-parse --verify -q HEAD >/dev/null || { echo "fresh-debian: $top has no commit to clone" >&2; exit 2; }
[ -z "$(git status --porcelain --untracked-files=no)" ] || echo "fresh-debian: using HEAD; changes not committed are not in it"
tools/setup.sh --fresh

cache=${TARVENNA_FRESH_CACHE:-$HOME/.cache/tarvenna-fresh-debian}
mkdir -p "$cache"
base=$cache/bookworm-minbase.tar
if [ $new_base -eq 1 ] || [ ! -s "$base" ]; then
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  made=$(mktemp -d "$cache/base.XXXXXX")
  echo "fresh-debian: making a minimal Debian 12 from $mirror (once; log: $cache/debootstrap.log)"
  if ! debootstrap --variant=minbase bookworm "$made" "$mirror" >"$cache/debootstrap.log" 2>&1; then
    tail -n 5 "$cache/debootstrap.log" >&2
    rm -rf --one-file-system "$made"
    echo "fresh-debian: debootstrap failed" >&2; exit 2
  fi
  tar -C "$made" -cf "$base.new" . && mv "$base.new" "$base"
  rm -rf --one-file-system "$made"
fi

root=$(mktemp -d "${TMPDIR:-/tmp}/fresh-debian.XXXXXX")
chmod 755 "$root"  # a system's / is open to all: apt's own user and a player need it so
# The mounts live in a mount namespace of their own and go with it; whatever is left mounted by
# then is let go of before the folder is removed, which never crosses into another file system.
cleanup() {
  local point
  for point in dev/shm dev/pts dev sys proc; do
    mountpoint -q "$root/$point" 2>/dev/null && umount -l "$root/$point"
  done
  rm -rf --one-file-system "$root"
}
trap cleanup EXIT
tar -C "$root" -xf "$base"
git clone -q --no-hardlinks "$top" "$root/project"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
[ $# -gt 0 ] || set -- bash .ci/run
printf -v command '%q ' "$@"
echo "fresh-debian: running '$*' in a fresh minimal Debian 12 on $(git rev-parse --short HEAD) (log: $cache/last-run.log)"
SECONDS=0
status=0
unshare --mount --propagation private -- bash -c '
  root=$1 command=$2
  mount -t proc proc "$root/proc" && mount -t sysfs sys "$root/sys" && mount --rbind /dev "$root/dev" &&
    mount -t tmpfs -o mode=1777 shm "$root/dev/shm" || exit 125
  exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 CI=true \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c "cd /project && $command </dev/null"
' fresh-debian "$root" "$command" 2>&1 | tee "$cache/last-run.log" || status=${PIPESTATUS[0]}
[ "$status" -ne 125 ] || echo "fresh-debian: mounting /proc, /sys and /dev in the new system failed" >&2
echo "fresh-debian: exit status $status after ${SECONDS} s"
exit "$status"
