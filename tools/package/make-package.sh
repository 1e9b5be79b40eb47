#!/usr/bin/env bash
# make-package.sh -- builds the Debian source package and the binary packages tarvenna,
# tarvenna-data and tarvenna-dbgsym with dpkg-buildpackage, and leaves the .debs, the .dsc, its
# tarball and the .changes in build-deb/
#
# It builds from a clean copy of the source: the committed HEAD where there is git, otherwise the
# tree without its build folders, so that what is packaged is what the .dsc holds. The build's
# output goes to build-deb/build.log. DEB_BUILD_OPTIONS=nocheck leaves out the build's tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
tools/setup.sh --package
version=$(dpkg-parsechangelog -S Version)
out=$PWD/build-deb
rm -rf "$out"
mkdir -p "$out/tarvenna-$version"
if command -v git >/dev/null 2>&1 && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  [ -z "$(git status --porcelain --untracked-files=no)" ] || echo "make-package: packaging HEAD; changes not committed are not in it"
  git archive HEAD | tar -x -C "$out/tarvenna-$version"
else
  tar -c --exclude='./build*' --exclude='./fresh*' --exclude=./.git --exclude='./obj-*' . |
    tar -x -C "$out/tarvenna-$version"
fi
echo "make-package: building tarvenna $version (log: $out/build.log)"
if ! (cd "$out/tarvenna-$version" && dpkg-buildpackage -us -uc -Jauto) >"$out/build.log" 2>&1; then
  tail -n 30 "$out/build.log" >&2
  echo "make-package: dpkg-buildpackage failed; its whole output is in $out/build.log" >&2
  exit 1
fi
rm -rf "$out/tarvenna-$version"
ls build-deb/*.deb build-deb/*.dsc build-deb/*.changes
