#!/usr/bin/env bash
# test-package.sh -- the Debian packages on a system they have never been on: built, installed and
# tested as Debian tests them, and what those tests cannot see: the libraries the running game
# maps, and a purge without a trace
#
#   tools/package/fresh-debian.sh tools/package/test-package.sh [--no-piuparts]   (as root, on a system to throw away)
#
# It builds the packages with tools/package/make-package.sh, has piuparts install and purge them in
# a minimal Debian 12 that debootstrap makes, and runs their autopkgtest (debian/tests/) with
# autopkgtest's null runner, on this system. Then it purges every package the build, piuparts and
# autopkgtest installed, so that the game must bring all it needs itself. It installs tarvenna,
# tarvenna-data and tarvenna-dbgsym with apt, without recommends, so that Depends alone must
# suffice, and before anything else is installed checks that the libraries SDL opens at run time to
# draw with OpenGL on X11 are there. Then it installs an X server and what drives the game
# (tools/setup.sh --drive), starts the game as its menu entry does, sees the menu, checks that every
# library the running game has mapped came with the packages, and quits with Escape. Last it
# purges the three packages and checks that none of their files is left.
set -euo pipefail
cd "$(dirname "$0")/../.."
[ "$(id -u)" -eq 0 ] || { echo "test-package: run it as root on a system you can throw away"; exit 2; }
piuparts=1
case "${1:-}" in
  "") ;;
  --no-piuparts) piuparts=0 ;;
  *) echo "usage: tools/package/test-package.sh [--no-piuparts]"; exit 2 ;;
esac
export DEBIAN_FRONTEND=noninteractive
# A chroot made in a private folder has a / only root may enter; a system's is open to all, and
# the build's tests and the player need it so.
[ "$(stat -c %a /)" = 755 ] || chmod 755 /
log=$(mktemp /tmp/test-package.XXXXXX)
quietly() {  # quietly COMMAND...: runs it with its output in the log, which a failure shows
  if ! "$@" >>"$log" 2>&1; then
    tail -n 20 "$log" | sed 's/^/  /'
    echo "test-package: '$*' failed; its whole output is in $log"
    exit 1
  fi
}
installed() { dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' | awk '$1 == "ii" {print $2}' | sort; }

before=$(mktemp)
installed >"$before"
tools/package/make-package.sh
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
work=$(mktemp -d)
cp build-deb/tarvenna_*.deb build-deb/tarvenna-data_*.deb build-deb/tarvenna-dbgsym_*.deb "$work"
packages=(tarvenna tarvenna-data tarvenna-dbgsym)

if [ $piuparts -eq 1 ]; then
  echo "test-package: piuparts: installing and purging the packages in a minimal Debian 12"
  quietly apt-get install -y --no-install-recommends piuparts debootstrap
  mirror=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
  [ -n "$mirror" ] || mirror=$(awk '/^deb / {print $2; exit}' /etc/apt/sources.list)
  base=$(mktemp -d)
  quietly debootstrap --variant=minbase bookworm "$base/root" "$mirror"
  quietly tar -C "$base/root" -czf "$base/base.tgz" .
  rm -rf "$base/root"
  quietly piuparts --basetgz "$base/base.tgz" --distribution bookworm --mirror "$mirror" \
    --log-file "$base/piuparts.log" "$work"/*.deb
  # No upgrade test: apt knows no earlier version of the packages.
  grep -q "INFO: PASS: Installation and purging test" "$base/piuparts.log"
  echo "test-package: piuparts passed: installed, purged, and nothing left or changed"
  rm -rf "$base"
fi

echo "test-package: autopkgtest: debian/tests/ on the packages, with the null runner"
quietly apt-get install -y --no-install-recommends autopkgtest
results=$(mktemp -d)
if ! autopkgtest --output-dir "$results/out" build-deb/tarvenna_*.changes -- null >>"$log" 2>&1; then
  sed 's/^/  /' "$results/out/summary" 2>/dev/null || tail -n 20 "$log" | sed 's/^/  /'
  echo "test-package: autopkgtest failed; its whole output is in $log"
  exit 1
fi
sed 's/^/  /' "$results/out/summary"
rm -rf "$results"

echo "test-package: removing what the build, piuparts and autopkgtest installed"
mapfile -t added < <(comm -13 "$before" <(installed))
[ ${#added[@]} -eq 0 ] || quietly apt-get purge -y "${added[@]}"
quietly apt-get autoremove --purge -y
if [ -n "$(comm -13 "$before" <(installed))" ]; then
  echo "test-package: could not go back to the system as it was"; exit 1
fi

quietly apt-get install -y --no-install-recommends "$work"/*.deb
echo "test-package: installed ${packages[*]} and $(($(comm -13 "$before" <(installed) | wc -l) - ${#packages[@]})) packages they depend on"
with_game=$(mktemp)
installed >"$with_game"

# Nothing else is installed yet. SDL opens these itself, so neither ldd nor shlibs sees them:
# libGL, the GLX vendor it loads, and a DRI driver for that (the software one works everywhere).
missing=()
for library in libGL.so.1 libGLX.so.0 libGLX_mesa.so.0; do
  ldconfig -p | grep -q "^[[:space:]]*$library " || missing+=("$library")
done
[ -e "/usr/lib/$multiarch/dri/swrast_dri.so" ] || missing+=("/usr/lib/$multiarch/dri/swrast_dri.so")
if ldd /usr/games/tarvenna | grep "not found"; then missing+=("what ldd lists as not found"); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "test-package: with only the packages installed, these are missing: ${missing[*]}"; exit 1
fi
echo "test-package: libGL.so.1, libGLX_mesa.so.0 and swrast_dri.so are there before anything else is installed"
mapfile -t files < <(for package in "${packages[@]}"; do dpkg -L "$package"; done |
                     while read -r path; do [ -d "$path" ] || echo "$path"; done)

tools/setup.sh --drive

# A player, whose menu starts "Exec" from the home folder with a login shell's PATH.
useradd --create-home --shell /bin/bash player
home=/home/player
# The end-to-end driver, readable by the player, comparing the screen with the installed pictures.
driver=$(mktemp -d)
mkdir -p "$driver/tests"
cp -r tests/e2e "$driver/tests/"
ln -s /usr/share/games/tarvenna/Data "$driver/Data"
chmod -R a+rX "$driver"
mapped=$home/mapped-libraries  # the player writes it
runuser -u player -- env -i HOME="$home" LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
  python3 - "$driver" /usr/share/applications/tarvenna.desktop "$mapped" <<'EOF'
import os
import shutil
import sys

driver, entry, mapped = sys.argv[1:]
sys.path.insert(0, os.path.join(driver, "tests", "e2e"))
import e2e  # noqa: E402
from harness import Failure, check_tools  # noqa: E402

with open(entry, encoding="utf-8") as f:
    command = next(line.split("=", 1)[1].split() for line in f if line.startswith("Exec="))
binary = shutil.which(command[0])
print(f"test-package: starting {' '.join(command)} ({binary}) from {os.environ['HOME']} as the menu does")
try:
    check_tools()
    with e2e.Session(binary, workdir=os.environ["HOME"], args=command[1:]) as session:
        window = e2e.start_windowed(session)
        with open(f"/proc/{session.game.process.pid}/maps") as maps:
            libraries = {line.split()[-1] for line in maps if ".so" in line.split()[-1]}
        with open(mapped, "w") as out:
            out.write("".join(f"{path}\n" for path in sorted(libraries)))
        session.quit_with_escape(window)
except Failure as failure:
    print(f"test-package: the game did not start and end as it should: {failure}")
    e2e.show_game_output()
    sys.exit(1)
print(f"test-package: the menu was drawn, {len(libraries)} libraries mapped, and Escape ended the game")
EOF

# Every library the game had mapped at the menu came with the packages, not with the X server.
owner() {  # owner PATH: the package of a mapped library; /usr/lib is /lib on a merged /usr
  local path=$1 found
  for candidate in "$path" "${path#/usr}"; do
    if found=$(dpkg -S "$candidate" 2>/dev/null); then echo "${found%%:*}"; return; fi
  done
  echo "?"
}
late=()
while read -r library; do
  package=$(owner "$library")
  grep -qx "$package" "$with_game" || late+=("$library ($package)")
done <"$mapped"
if [ ${#late[@]} -gt 0 ]; then
  echo "test-package: the game used libraries that came only after the packages: ${late[*]}"; exit 1
fi
echo "test-package: of OpenGL the game mapped $(grep -E '/lib(GL|EGL|OpenGL|GLU|GLX|gbm)[^/]*$|/dri/' "$mapped" | xargs -n1 basename | tr '\n' ' ')"

echo "test-package: purging ${packages[*]}"
quietly apt-get purge -y "${packages[@]}"
left=()
for path in "${files[@]}"; do [ -e "$path" ] && left+=("$path"); done
[ -e /usr/share/games/tarvenna ] && left+=(/usr/share/games/tarvenna)
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f '${db:Status-Abbrev}' "$package" 2>/dev/null || true)
  [ -z "$status" ] || [ "${status:0:2}" = "un" ] || left+=("$package in dpkg's database as '$status'")
done
if [ ${#left[@]} -gt 0 ]; then
  echo "test-package: left behind: ${left[*]}"; exit 1
fi
rm -rf "$work" "$driver" "$log"
echo "test-package: passed"
