#!/usr/bin/env bash
# make-windows.sh -- builds the game for 64-bit Windows with Debian's MinGW-w64: a zip and an installer
# Usage: tools/make-windows.sh [--tests]
#
# Writes build-windows/tarvenna-VERSION-windows-x64.zip (a folder: tarvenna.exe, SDL2.dll, Data/,
# the licences and README.txt) and build-windows/tarvenna-VERSION-windows-x64-setup.exe (NSIS, a
# per-user install with a Start-menu entry and an uninstaller). SDL2 is Debian 12's own source
# package, fetched with apt-get source through a list of sources kept in build-windows/apt/ (the
# system's own are left alone) and cross-built once into build-windows/sdl/, which later runs reuse.
# --tests also builds build-windows/game/windows_unit_tests.exe, the unit tests that run under
# Windows, which tests/windows/wine_test.py runs. tools/setup.sh --windows installs what it needs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-windows
triplet=x86_64-w64-mingw32
toolchain=$top/tools/windows/mingw-w64-x86_64.cmake
# The SDL Debian 12 ships, so that the Windows game runs on the library the Linux one does.
sdl_package=libsdl2
sdl_version=2.26.5+dfsg-1
# The mirror the system's apt already uses for Debian (a proxy or a local mirror keeps working),
# else Debian's own.
sdl_mirror=$( { awk '/^URIs:/ { print $2 }' /etc/apt/sources.list.d/*.sources
                awk '/^deb / { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/) { print $i; break } }' /etc/apt/sources.list
              } 2>/dev/null | grep -v -e security -e '^$' | head -n 1) || true  # a missing list is no mirror
sdl_mirror=${sdl_mirror:-http://deb.debian.org/debian}
sdl_suite=bookworm
sdl_prefix=$build/sdl/$sdl_version
# The same bytes from the same sources: no link time in the PE headers (and the game stripped as
# it is linked: strip would write a time of its own), no build folder in the debug names, file
# times in the archives fixed.
pe_flags="-Wl,--no-insert-timestamp"
fixed_time=946684800  # 2000-01-01, the archives' file time

targets=(tarvenna) tests=OFF
case ${1:-} in
  "") ;;
  --tests) targets+=(windows_unit_tests) tests=ON ;;
  *) echo "usage: tools/make-windows.sh [--tests]" >&2; exit 2 ;;
esac
for command in $triplet-g++-posix cmake makensis apt-get dpkg-source; do
  command -v "$command" >/dev/null || { echo "make-windows: $command not found: tools/setup.sh --windows installs it" >&2; exit 1; }
done
mkdir -p "$build"
log=$build/make-windows.log
: >"$log"
fail() {
  tail -n 40 "$log"
  echo "make-windows: $1 ($log)" >&2
  exit 1
}

# ---- SDL2, once ----

# apt-get with a private list of Debian 12's source packages: its own lists, cache and state,
# nothing of the system's apt touched. apt checks the Release file's signature with Debian's
# archive keyring and every downloaded file against the hashes of the Sources index so verified.
fetch_sdl() {
  local apt_dir=$build/apt
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$apt_dir/preferences.d"
  cat >"$apt_dir/sources.list" <<EOF
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $sdl_mirror $sdl_suite main
EOF
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d" -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache" -o "Dir::State::status=/var/lib/dpkg/status" -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)")
  "${apt[@]}" update >>"$log" 2>&1 || fail "apt-get update of Debian 12's sources from $sdl_mirror failed: is the mirror reachable?"
  rm -rf "$build/sdl-source"
  mkdir -p "$build/sdl-source"
  if ! (cd "$build/sdl-source" && "${apt[@]}" source "$sdl_package=$sdl_version") >>"$log" 2>&1; then
    fail "the mirror $sdl_mirror no longer has $sdl_package $sdl_version, the SDL Debian 12 ships"
  fi
}

build_sdl() {
  local source
  source=$(find "$build/sdl-source" -mindepth 1 -maxdepth 1 -type d -name 'libsdl2-*' | head -n 1)
  [ -n "$source" ] || fail "apt-get source left no libsdl2-* folder"
  rm -rf "$build/sdl-build" "$sdl_prefix"
  # Debian's patches are already applied by dpkg-source; SDL's own CMake builds the DLL and SDL2main.
  cmake -S "$source" -B "$build/sdl-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_SHARED=ON -DSDL_STATIC=OFF -DSDL_TEST=OFF \
    -DCMAKE_C_FLAGS="-ffile-prefix-map=$source=sdl" -DCMAKE_SHARED_LINKER_FLAGS="$pe_flags" >>"$log" 2>&1 &&
    cmake --build "$build/sdl-build" -j"$(nproc)" >>"$log" 2>&1 &&
    cmake --install "$build/sdl-build" >>"$log" 2>&1 || fail "SDL's cross build failed"
  cp "$source/LICENSE.txt" "$sdl_prefix/LICENSE-SDL2.txt"
  rm -rf "$build/sdl-build"
}

if [ ! -f "$sdl_prefix/bin/SDL2.dll" ]; then
  echo "make-windows: fetching and cross-building SDL2 $sdl_version once, into $sdl_prefix"
  SECONDS=0
  fetch_sdl
  build_sdl
  echo "make-windows: SDL2 built in ${SECONDS}s"
fi

# ---- the game ----

export TARVENNA_WINDOWS_PREFIX=$sdl_prefix
game_build=$build/game
echo "make-windows: building the game for $triplet"
# Data/ beside tarvenna.exe: the installed layout is the folder itself.
if ! { cmake -S "$top" -B "$game_build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_PREFIX_PATH="$sdl_prefix" -DTARVENNA_TESTS=$tests -DTARVENNA_BENCH=OFF -DTARVENNA_WERROR=ON \
         -DCMAKE_INSTALL_BINDIR=. -DTARVENNA_INSTALL_DATADIR=. \
         -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$top=tarvenna" -DCMAKE_EXE_LINKER_FLAGS="$pe_flags -s" &&
       cmake --build "$game_build" -j"$(nproc)" --target "${targets[@]}"; } >>"$log" 2>&1; then
  fail "the game's cross build failed"
fi

# ---- the folder, the zip and the installer ----

version=$(sed -n 's/^project(tarvenna VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
name=tarvenna-$version-windows-x64
stage=$build/$name
rm -rf "$stage"
mkdir -p "$stage"
cp "$game_build/tarvenna.exe" "$sdl_prefix/bin/SDL2.dll" "$stage/"
cp -r "$top/Data" "$stage/Data"
cp "$top/LICENSE" "$stage/LICENSE.txt"
cp "$sdl_prefix/LICENSE-SDL2.txt" "$stage/"
# The runtimes linked into the game, under the licences Debian gives them.
cp /usr/share/doc/mingw-w64-$triplet-dev/copyright "$stage/LICENSE-mingw-w64.txt" 2>/dev/null ||
  cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/LICENSE-mingw-w64.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/LICENSE-gcc-runtime.txt"
sed "s/@VERSION@/$version/" "$top/tools/windows/README.txt" | sed 's/$/\r/' >"$stage/README.txt"
icons=$top/desktop/icons/hicolor
/usr/bin/python3 "$top/tools/windows/make-icon.py" "$stage/tarvenna.ico" \
  "$icons"/{16x16,32x32,48x48,64x64,128x128,256x256}/apps/tarvenna.png
find "$stage" -exec touch -h -d "@$fixed_time" {} +

zip=$build/$name.zip
rm -f "$zip"
(cd "$build" && find "$name" -type f | LC_ALL=C sort | /usr/bin/python3 -c '
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
    for name in sys.stdin.read().split("\n"):
        if not name:
            continue
        info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        archive.writestr(info, open(name, "rb").read())
' "$zip")

# The installer's lists of files, from the folder, in one order.
lists=$build/nsis
mkdir -p "$lists"
: >"$lists/install.nsh"
: >"$lists/remove.nsh"
while read -r folder; do
  relative=${folder#"$stage"}
  relative=${relative#/}
  windows_folder=\$INSTDIR${relative:+\\${relative//\//\\}}
  echo "SetOutPath \"$windows_folder\"" >>"$lists/install.nsh"
  while read -r file; do
    echo "File \"$file\"" >>"$lists/install.nsh"
    echo "Delete \"$windows_folder\\$(basename "$file")\"" >>"$lists/remove.nsh"
  done < <(find "$folder" -maxdepth 1 -type f | LC_ALL=C sort)
done < <(find "$stage" -type d | LC_ALL=C sort)
setup=$build/$name-setup.exe
if ! makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DINSTALL_FILES="$lists/install.nsh" \
       -DREMOVE_FILES="$lists/remove.nsh" -DOUT="$setup" "$top/tools/windows/tarvenna.nsi" >>"$log" 2>&1; then
  fail "makensis failed"
fi

echo "make-windows: built $zip and $setup"
printf '  %-40s %9d bytes\n' "$name/ (folder)" "$(du -sb "$stage" | cut -f1)" \
  "$(basename "$zip")" "$(stat -c %s "$zip")" "$(basename "$setup")" "$(stat -c %s "$setup")"
