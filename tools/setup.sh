#!/usr/bin/env bash
# setup.sh -- installs the Debian packages that one purpose needs, quietly
# Usage: tools/setup.sh [--play | --package | --drive | --web | --windows | --fresh | --all] [--profiling] [--list]
#
#   --play      building and playing the game (./run.sh)
#   --package   building the Debian packages and running their build's tests (tools/package/make-package.sh)
#   --drive     an X server and what drives the real program in it (tools/package/test-package.sh)
#   --web       building the web page with Emscripten and its tests in Chromium (tools/make-web.sh)
#   --windows   cross-building the game for Windows and its zip and installer (tools/make-windows.sh),
#               and running them under Wine in an X server for their tests
#   --fresh     making a minimal Debian 12 to run a command in (tools/package/fresh-debian.sh)
#   --all       everything the tests, the packages, the picture tools, the browser and Windows builds
#               use (./test.sh); the default
#   --profiling adds perf, valgrind and LLVM's tools for the benchmarks' profiles and fuzz coverage
#   --list      prints the packages, one a line, and installs nothing
#
# What building needs is debian/control's Build-Depends, read from there: the entries without a
# build profile are the play set, those under <!nocheck> the build's tests. Everything else is in
# the table below.
#
# Prints one line for what it installs; apt's and dpkg's output goes to a log, whose path it prints
# when something fails. Without dpkg and apt-get (another distribution), it looks for what each
# package provides instead: if everything is there it goes on, otherwise it names what is missing
# and fails.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Each package the table or debian/control names, with its purpose and what it provides, as the
# probe that finds it without dpkg:
#   command:NAME  pkg:MODULE  header:PATH  lib:SONAME  file:GLOB (under /usr)
#   pymodule:NAME (a module that /usr/bin/python3 imports: the tests and tools run with that one)
# Purposes, comma-separated: play, package, drive, test, web, windows, fresh, profiling; "control" for a package
# debian/control's Build-Depends names, which says for what.
table=(
  "build-essential    play,web,windows command:g++ command:make"
  "cmake              control,web,windows command:cmake"
  "pkg-config         control   command:pkg-config"
  "libsdl2-dev        control   pkg:sdl2"
  "libgl-dev          control   header:GL/gl.h"
  "libglu1-mesa-dev   control   pkg:glu"
  "libgtest-dev       control   header:gtest/gtest.h"
  "python3            control,drive,web,windows command:python3"
  "libgl1-mesa-dri    control,windows file:lib*/dri/swrast_dri.so file:lib/*/dri/swrast_dri.so"
  "libegl-mesa0       control   lib:libEGL_mesa.so.0"
  "debhelper          package   command:dh"
  "dpkg-dev           package,windows command:dpkg-buildpackage command:dpkg-source"
  "xvfb               drive     command:Xvfb"
  "xauth              drive     command:xauth"
  "xdotool            drive     command:xdotool"
  "x11-utils          drive     command:xwininfo command:xdpyinfo command:xlsfonts"
  "xfonts-base        drive     file:share/fonts/X11/misc/6x13.pcf.gz file:share/X11/fonts/misc/6x13.pcf.gz"
  "imagemagick        drive     command:import"
  "libx11-6           drive     lib:libX11.so.6"
  "procps             drive     command:ps"
  "python3-xlib       drive     pymodule:Xlib"
  "lintian            test      command:lintian"
  "devscripts         test      command:hardening-check"
  "libbenchmark-dev   test      pkg:benchmark"
  "libstb-dev         test      header:stb/stb_image.h"
  "clang              test      command:clang++"
  "libclang-rt-14-dev test      file:lib/llvm-14/lib/clang/14*/lib/linux/libclang_rt.fuzzer-x86_64.a file:lib*/clang/*/lib/*/libclang_rt.fuzzer*.a"
  "librsvg2-bin       test      command:rsvg-convert"
  "librsvg2-common    test      file:lib/*/gdk-pixbuf-2.0/*/loaders/libpixbufloader-svg.so file:lib*/gdk-pixbuf-2.0/*/loaders/libpixbufloader-svg.so"
  "fonts-dejavu-core  test,web  file:share/fonts/*/dejavu/DejaVuSans.ttf file:share/fonts/dejavu*/DejaVuSans.ttf"
  "fonts-dejavu-extra test      file:share/fonts/*/dejavu/DejaVuSansCondensed.ttf file:share/fonts/dejavu*/DejaVuSansCondensed.ttf"
  "desktop-file-utils test      command:desktop-file-validate"
  "appstream          test      command:appstreamcli"
  "man-db             test      command:man"
  "mandoc             test      command:mandoc"
  "autopkgtest        test      file:share/autopkgtest/lib/testdesc.py"
  "git                test      command:git"
  "xz-utils           test      command:xz"
  "python3-pil        test,web  pymodule:PIL"
  "weston             test      command:weston"
  "emscripten         web       command:emcc command:emcmake"
  "chromium           web       command:chromium"
  "python3-websocket  web       pymodule:websocket"
  "g++-mingw-w64-x86-64-posix windows command:x86_64-w64-mingw32-g++-posix"
  "nsis               windows   command:makensis"
  "googletest         windows   file:src/googletest/CMakeLists.txt"
  "wine64             windows   file:lib/wine/wine64"
  "fonts-wine         windows   file:share/wine/fonts/courier.ttf"
  "libgl1             windows   lib:libGL.so.1"
  "libglx-mesa0       windows   lib:libGLX_mesa.so.0"
  "libxrandr2         windows   lib:libXrandr.so.2"
  "libxrender1        windows   lib:libXrender.so.1"
  "libxi6             windows   lib:libXi.so.6"
  "libxcursor1        windows   lib:libXcursor.so.1"
  "libxfixes3         windows   lib:libXfixes.so.3"
  "libxinerama1       windows   lib:libXinerama.so.1"
  "libxcomposite1     windows   lib:libXcomposite.so.1"
  "debootstrap        fresh     command:debootstrap"
  "linux-perf         profiling command:perf"
  "valgrind           profiling command:valgrind"
  "llvm               profiling command:llvm-profdata"
)

usage() { echo "usage: tools/setup.sh [--play | --package | --drive | --web | --windows | --fresh | --all] [--profiling] [--list]" >&2; exit 2; }
purposes=() listing=0 chosen=""
for argument in "$@"; do
  case $argument in
    --play) chosen=play; purposes+=(play) ;;
    --package) chosen=package; purposes+=(play package check) ;;
    --drive) chosen=drive; purposes+=(drive) ;;
    --web) chosen=web; purposes+=(web) ;;
    --windows) chosen=windows; purposes+=(windows drive) ;;
    --fresh) chosen=fresh; purposes+=(fresh) ;;
    --all) chosen=all; purposes+=(play package check drive test web windows) ;;
    --profiling) purposes+=(profiling) ;;
    --list) listing=1 ;;
    *) usage ;;
  esac
done
[ -n "$chosen" ] || { chosen=all; purposes+=(play package check drive test web windows); }
declare -A words=([play]="building and playing" [package]="building the Debian packages"
  [drive]="running the game under an X server" [web]="building and testing the web page"
  [windows]="building the game for Windows and testing it under Wine"
  [fresh]="making a fresh Debian 12" [all]="building, testing and packaging")
reason=${words[$chosen]}
[[ " ${purposes[*]} " == *" profiling "* ]] && reason+=", and profiling"

# The Build-Depends of debian/control, one "package purpose" a line: play, or check for the build's
# tests (<!nocheck>); debhelper-compat is debhelper's. The first of alternatives is taken.
build_depends() {
  awk '
    /^#/ { next }
    /^$/ { exit }                                     # the source stanza ends
    /^[^ \t]/ { field = ($0 ~ /^Build-Depends:/) }
    field { sub(/^Build-Depends:/, ""); text = text " " $0 }
    END {
      n = split(text, entries, ",")
      for (i = 1; i <= n; i++) {
        entry = entries[i]
        if (entry ~ /^[ \t]*$/) continue
        purpose = entry ~ /<!nocheck>/ ? "check" : "play"
        sub(/\|.*/, "", entry); gsub(/\([^)]*\)|\[[^]]*\]|<[^>]*>/, "", entry); gsub(/[ \t]/, "", entry)
        if (entry == "debhelper-compat") { entry = "debhelper"; purpose = "package" }
        print entry, purpose
      }
    }' "$top/debian/control"
}

declare -A probes_of purposes_of
for row in "${table[@]}"; do
  read -r package purpose probes <<<"$row"
  probes_of[$package]=$probes
  purposes_of[$package]=${purpose//,/ }
done
while read -r package purpose; do
  [ -n "${probes_of[$package]+set}" ] || { echo "setup: debian/control names $package, which the table has no row for" >&2; exit 1; }
  purposes_of[$package]+=" $purpose"
done < <(build_depends)

packages=()
for row in "${table[@]}"; do
  read -r package _ <<<"$row"
  for purpose in ${purposes_of[$package]}; do  # "control" alone: Build-Depends no longer names it
    if [[ " ${purposes[*]} " == *" $purpose "* ]]; then packages+=("$package"); break; fi
  done
done

if [ $listing -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

has() {  # has PROBE: true when what the probe names is on this system
  local kind=${1%%:*} what=${1#*:}
  case $kind in
    command) command -v "$what" >/dev/null 2>&1 ;;
    pkg) command -v pkg-config >/dev/null 2>&1 && pkg-config --exists "$what" ;;
    header) [ -e "/usr/include/$what" ] || [ -e "/usr/local/include/$what" ] ;;
    lib) local cache
         cache=$(ldconfig -p 2>/dev/null || /sbin/ldconfig -p 2>/dev/null) || true
         [[ $cache == *"$what"* ]] ;;
    file) compgen -G "/usr/$what" >/dev/null ;;
    pymodule) local python=/usr/bin/python3
              [ -x "$python" ] || python=python3
              "$python" -c "import $what" >/dev/null 2>&1 ;;
  esac
}

describe() {  # describe PROBE: what it looks for, in words
  local kind=${1%%:*} what=${1#*:}
  case $kind in
    command) echo "the command $what" ;;
    pkg) echo "the pkg-config module $what" ;;
    header) echo "the header <$what>" ;;
    lib) echo "the library $what" ;;
    file) echo "/usr/$what" ;;
    pymodule) echo "the Python module $what" ;;
  esac
}

lacking() {  # lacking PROBE...: what of one package is not here, comma-separated; empty if all is
  local probe files=() file_found=0 out=()
  for probe in "$@"; do
    case $probe in
      # The file probes of a package are the places it may have on different distributions.
      file:*) files+=("$probe"); has "$probe" && file_found=1 ;;
      *) has "$probe" || out+=("$(describe "$probe")") ;;
    esac
  done
  [ ${#files[@]} -gt 0 ] && [ $file_found -eq 0 ] && out+=("$(describe "${files[0]}")")
  local IFS=,
  echo "${out[*]}"
}

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  missing=()
  for package in "${packages[@]}"; do
    # shellcheck disable=SC2086  # the probes are words
    what=$(lacking ${probes_of[$package]})
    [ -z "$what" ] || missing+=("$package: ${what//,/, }")
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo >&2 "setup: this system has no dpkg and apt-get, and some of what $reason need is"
  echo >&2 "missing. Install what these Debian packages provide, under your system's own names:"
  printf >&2 '  %s\n' "${missing[@]}"
  exit 1
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
log=$(mktemp "${TMPDIR:-/tmp}/tarvenna-setup.XXXXXX")
failed() {
  echo >&2 "setup: $1 failed; what apt and dpkg said is in $log:"
  tail -n 15 "$log" | sed 's/^/  /' >&2
  exit 1
}
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o Dpkg::Use-Pty=0 --no-install-recommends)
"${sudo[@]}" apt-get update -q >>"$log" 2>&1 || failed "apt-get update"
# What apt will install with them, counted from its plan.
count=$(apt-get -s "${apt[@]:1}" install "${missing[@]}" 2>>"$log" | grep -c '^Inst ') || true
echo "setup: installing ${count} packages for $reason (${missing[*]} and what they need)"
"${sudo[@]}" "${apt[@]}" install "${missing[@]}" >>"$log" 2>&1 || failed "apt-get install"
rm -f "$log"
