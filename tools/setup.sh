#!/usr/bin/env bash
# setup.sh -- installs the Debian packages the game, its tests, its package and its picture tools need
# Usage: tools/setup.sh [--profiling]
#
# Without dpkg and apt-get (another distribution), it looks for what each package provides instead:
# if everything is there it goes on, otherwise it names what is missing and fails.
set -euo pipefail

# Each package with what it provides, as the probe that finds it without dpkg:
#   command:NAME  pkg:MODULE  header:PATH  lib:SONAME  file:GLOB (under /usr)
#   pymodule:NAME (a module that /usr/bin/python3 imports: the tests and tools run with that one)
provides=(
  "build-essential   command:g++ command:make"
  "cmake             command:cmake"
  "pkg-config        command:pkg-config"
  "libsdl2-dev       pkg:sdl2"
  "libgl-dev         header:GL/gl.h"
  "libglu1-mesa-dev  pkg:glu"
  "libgl1-mesa-dri   file:lib*/dri/swrast_dri.so file:lib/*/dri/swrast_dri.so"
  "libegl-mesa0      lib:libEGL_mesa.so.0"
  "libgtest-dev      header:gtest/gtest.h"
  "libbenchmark-dev  pkg:benchmark"
  "libstb-dev        header:stb/stb_image.h"
  "clang             command:clang++"
  "libclang-rt-14-dev file:lib/llvm-14/lib/clang/14*/lib/linux/libclang_rt.fuzzer-x86_64.a file:lib*/clang/*/lib/*/libclang_rt.fuzzer*.a"
  "xvfb              command:Xvfb"
  "xauth             command:xauth"
  "xdotool           command:xdotool"
  "x11-utils         command:xwininfo command:xdpyinfo command:xlsfonts"
  "xfonts-base       file:share/fonts/X11/misc/6x13.pcf.gz file:share/X11/fonts/misc/6x13.pcf.gz"
  "imagemagick       command:import"
  "libx11-6          lib:libX11.so.6"
  "librsvg2-bin      command:rsvg-convert"
  "librsvg2-common   file:lib/*/gdk-pixbuf-2.0/*/loaders/libpixbufloader-svg.so file:lib*/gdk-pixbuf-2.0/*/loaders/libpixbufloader-svg.so"
  "fonts-dejavu-core file:share/fonts/*/dejavu/DejaVuSans.ttf file:share/fonts/dejavu*/DejaVuSans.ttf"
  "fonts-dejavu-extra file:share/fonts/*/dejavu/DejaVuSansCondensed.ttf file:share/fonts/dejavu*/DejaVuSansCondensed.ttf"
  "procps            command:ps"
  "desktop-file-utils command:desktop-file-validate"
  "appstream         command:appstreamcli"
  "man-db            command:man"
  "lintian           command:lintian"
  "python3           command:python3"
  "python3-pil       pymodule:PIL"
  "python3-xlib      pymodule:Xlib"
)

# The benchmarks' profiles and the fuzzer's coverage need perf, valgrind and LLVM's tools; the
# tests do not.
if [ "${1:-}" = --profiling ]; then
  provides+=("linux-perf command:perf" "valgrind command:valgrind" "llvm command:llvm-profdata")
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

packages=()
for entry in "${provides[@]}"; do
  read -r package _ <<<"$entry"
  packages+=("$package")
done

if ! command -v dpkg-query >/dev/null 2>&1 || ! command -v apt-get >/dev/null 2>&1; then
  missing=()
  for entry in "${provides[@]}"; do
    read -r package probes <<<"$entry"
    # shellcheck disable=SC2086  # the probes are words
    what=$(lacking $probes)
    [ -z "$what" ] || missing+=("$package: ${what//,/, }")
  done
  [ ${#missing[@]} -eq 0 ] && exit 0
  echo >&2 "setup: this system has no dpkg and apt-get, and some of what the game and its tests need is"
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

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
