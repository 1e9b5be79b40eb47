#!/usr/bin/env bash
# make-web.sh -- builds the game as a web page with Debian's Emscripten; --serve then serves it on 127.0.0.1
# Usage: tools/make-web.sh [--serve [PORT]]
#
# Writes build-web/page/: index.html, loading.webp (its loading screen's picture), tarvenna.js,
# tarvenna.wasm and tarvenna.data (the pictures), the last three gzipped inside themselves, so that
# a host that compresses nothing still sends little; the whole page, which any static web server
# serves as it is. And build-web/tarvenna-web-VERSION.zip of the same files at its root, for a
# static host or a game site. The page needs HTTP: browsers load neither the .wasm nor the .data
# from a file:// address. --serve starts Python's server on the page at http://127.0.0.1:PORT/
# (8000 unless given) until Ctrl-C. tools/setup.sh --web installs what it needs.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$top/build-web
serve=0 port=8000
case ${1:-} in
  "") ;;
  --serve) serve=1; port=${2:-$port} ;;
  *) echo "usage: tools/make-web.sh [--serve [PORT]]" >&2; exit 2 ;;
esac

command -v emcmake >/dev/null || { echo "make-web: emcmake not found: tools/setup.sh --web installs Emscripten" >&2; exit 1; }
# Emscripten's tools run under whichever node comes first on PATH; a Node from outside Debian
# finds Debian's modules (acorn and the like, which Emscripten's optimiser needs) only through this.
[ -d /usr/share/nodejs ] && export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

log=$build/make-web.log
mkdir -p "$build"
if ! { emcmake cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF &&
       cmake --build "$build" -j"$(nproc)"; } >"$log" 2>&1; then
  tail -n 40 "$log"
  echo "make-web: the build failed ($log)" >&2
  exit 1
fi

page_files="index.html loading.webp tarvenna.js tarvenna.wasm tarvenna.data"
version=$(sed -n 's/^project(tarvenna VERSION \([0-9.]*\).*/\1/p' "$top/CMakeLists.txt")
zip=$build/tarvenna-web-$version.zip
rm -f "$build"/tarvenna-web-*.zip  # an earlier version's too: the page's one zip is this one
# index.html at the zip's root, as game sites that take HTML5 uploads expect it, and the same
# bytes whatever the files' times.
(cd "$build/page" &&
  /usr/bin/python3 - "$zip" $page_files <<'PY'
import sys, zipfile
zip_path, names = sys.argv[1], sys.argv[2:]
with zipfile.ZipFile(zip_path, "w", zipfile.ZIP_DEFLATED) as archive:
    for name in names:
        info = zipfile.ZipInfo(name, date_time=(2000, 1, 1, 0, 0, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        info.external_attr = 0o644 << 16
        archive.writestr(info, open(name, "rb").read())
PY
)
echo "make-web: built $build/page/ and $zip"
# What a first visit fetches from a host that compresses nothing: the page's files as they lie.
total=0
for file in $page_files; do
  bytes=$(stat -c %s "$build/page/$file")
  total=$((total + bytes))
  printf '  %-14s %8d bytes\n' "$file" "$bytes"
done
printf '  %-14s %8d bytes\n' "in all" "$total"

if [ $serve -eq 1 ]; then
  echo "make-web: serving http://127.0.0.1:$port/ (Ctrl-C ends)"
  exec /usr/bin/python3 -m http.server --bind 127.0.0.1 --directory "$build/page" "$port"
fi
