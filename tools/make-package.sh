#!/usr/bin/env bash
# make-package.sh -- builds the Debian package build-deb/tarvenna_<version>_<architecture>.deb
#
# The game goes to /usr/games and its pictures to /usr/share/games/tarvenna, as Debian lays out
# games; the menu entry, icons, metainfo and manual go where the desktop looks for them.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
# Hardened as Debian builds its packages: checked libc calls, a read-only relocation table.
cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-D_FORTIFY_SOURCE=2" -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_BINDIR=games -DTARVENNA_INSTALL_DATADIR=share/games/tarvenna >/dev/null
cmake --build build-deb -j"$(nproc)" >/dev/null
rm -f build-deb/tarvenna_*.deb
(cd build-deb && cpack -G DEB >/dev/null)
ls build-deb/tarvenna_*.deb
