#!/usr/bin/env bash
# test-package.sh -- the Debian package on a system it has never been on: built, installed as a
# player would, started, and removed without a trace
#
#   ../shared/tools/fresh-debian tools/test-package.sh     (as root, on a system to throw away)
#
# It builds the package, then purges every package the build installed, so that the game must
# bring all it needs itself; installs it with apt, starts /usr/games/tarvenna from / under Xvfb,
# sees the menu and quits with Escape (exit code 0); then removes it and checks that none of its
# files is left.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "test-package: run it as root on a system you can throw away"; exit 2; }
export DEBIAN_FRONTEND=noninteractive
installed() { dpkg-query -W -f '${Package}\n' | sort; }

before=$(mktemp)
installed >"$before"
tools/make-package.sh
built=(build-deb/tarvenna_*_"$(dpkg --print-architecture)".deb)
deb=/tmp/$(basename "${built[0]}")
cp "${built[0]}" "$deb"

echo "test-package: removing what the build installed"
mapfile -t added < <(comm -13 "$before" <(installed))
apt-get purge -y -qq "${added[@]}" >/dev/null
apt-get autoremove --purge -y -qq >/dev/null
if [ -n "$(comm -13 "$before" <(installed))" ]; then
  echo "test-package: could not go back to the system as it was"; exit 1
fi

echo "test-package: installing $(basename "$deb")"
apt-get install -y -qq "$deb" >/dev/null
if ldd /usr/games/tarvenna | grep "not found"; then echo "test-package: a library is missing"; exit 1; fi
mapfile -t files < <(dpkg -L tarvenna | while read -r path; do [ -d "$path" ] || echo "$path"; done)
echo "test-package: ${#files[@]} files installed; Depends: $(dpkg-query -W -f '${Depends}' tarvenna)"

# What the check itself runs; the game does not need it.
apt-get install -y -qq --no-install-recommends xvfb xauth xdotool x11-utils xfonts-base imagemagick \
  procps python3 python3-xlib libx11-6 >/dev/null
python3 tests/e2e/e2e.py start_from_root --binary /usr/games/tarvenna

echo "test-package: removing the package"
apt-get purge -y -qq tarvenna >/dev/null
left=()
for path in "${files[@]}"; do [ -e "$path" ] && left+=("$path"); done
[ -e /usr/share/games/tarvenna ] && left+=(/usr/share/games/tarvenna)
if [ ${#left[@]} -gt 0 ]; then
  echo "test-package: left behind: ${left[*]}"; exit 1
fi
echo "test-package: passed"
