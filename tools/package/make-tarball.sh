#!/usr/bin/env bash
# make-tarball.sh -- the upstream tarball of a commit: build-dist/tarvenna-VERSION.tar.xz, its files
# under tarvenna-VERSION/, and beside it tarvenna-VERSION.tar.xz.sha256 for sha256sum -c
#
#   tools/package/make-tarball.sh [--out DIR] [REVISION]      (default: HEAD, into build-dist/)
#
# VERSION is the CMake project version of that revision. The tarball holds the committed tree as
# git archive gives it, so the same revision gives the same bytes on any machine and in any
# folder: the files' times are the commit's, their owner and modes git's own, the umask and the
# compressor's settings fixed here (one xz thread: more would change the bytes).
set -euo pipefail
usage() { echo "usage: tools/package/make-tarball.sh [--out DIR] [REVISION]" >&2; exit 2; }
cd "$(dirname "$0")/../.."
out=$PWD/build-dist
revision=HEAD
while [ $# -gt 0 ]; do
  case $1 in
    --out) [ $# -ge 2 ] && [ -n "$2" ] || usage; out=$2; shift 2 ;;
    -*) usage ;;
    *) revision=$1; shift ;;
  esac
done
command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "make-tarball: a tarball is made from a git commit; this is no git repository" >&2; exit 1; }
commit=$(git rev-parse --verify -q "$revision^{commit}") || { echo "make-tarball: no commit '$revision'" >&2; exit 1; }
if [ "$revision" = HEAD ] && [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "make-tarball: packing HEAD; changes not committed are not in it"
fi
version=$(git show "$commit:CMakeLists.txt" | sed -n 's/^project(tarvenna VERSION \([0-9.]*\).*/\1/p')
[ -n "$version" ] || { echo "make-tarball: $revision's CMakeLists.txt names no project version" >&2; exit 1; }
name=tarvenna-$version
mkdir -p "$out"
git -c tar.umask=0022 -c core.autocrlf=false archive --format=tar --prefix="$name/" "$commit" |
  xz -T1 -6 --check=crc64 >"$out/$name.tar.xz.new"
mv "$out/$name.tar.xz.new" "$out/$name.tar.xz"
(cd "$out" && sha256sum "$name.tar.xz" >"$name.tar.xz.sha256")
echo "$out/$name.tar.xz ($(git rev-parse --short "$commit")): $(cut -d' ' -f1 "$out/$name.tar.xz.sha256")"
