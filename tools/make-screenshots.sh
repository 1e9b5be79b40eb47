#!/usr/bin/env bash
# make-screenshots.sh -- the README's pictures: the real game under Xvfb, its menu and a moment of play
#
# Builds the game if needed, starts it in a private X server from the repository root, answers
# the start question with No, photographs the menu, presses P, steers right for a while so the
# tunnel scrolls and the first viruses come into view, and photographs that.
# Writes docs/menu.png and docs/play.png. Needs Xvfb, xdotool, xwininfo and ImageMagick's import.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-shots
deadline=20  # seconds any wait may take

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVENNA_TESTS=OFF -DTARVENNA_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tarvenna >/dev/null
mkdir -p docs

# Xvfb picks a free display number itself and writes it to the file behind descriptor 3.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
xvfb=$!
game=""
cleanup() {
  [ -n "$game" ] && kill "$game" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -f "$number_file"
}
trap cleanup EXIT
end=$((SECONDS + deadline))
until [ -s "$number_file" ]; do
  [ $SECONDS -lt $end ] || { echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
export DISPLAY=":$(tr -d '[:space:]' <"$number_file")"
unset SDL_VIDEODRIVER

# The id of the top-level window with this exact name, once it is there.
window_named() {
  local end=$((SECONDS + deadline))
  while [ $SECONDS -lt $end ]; do
    local id
    id=$(xwininfo -root -children | awk -v name="\"$1\":" '$2 == name || index($0, " " name " ") {print $1; exit}')
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window named $1" >&2
  return 1
}

# Waits until two photographs of the window a moment apart are the same: the picture has settled.
settled() {
  local end=$((SECONDS + deadline)) last="" now
  while [ $SECONDS -lt $end ]; do
    now=$(import -window "$1" rgb:- | md5sum)
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.3
  done
  return 1
}

hold() {  # hold KEY SECONDS
  xdotool keydown "$1"
  sleep "$2"
  xdotool keyup "$1"
}

"$build/tarvenna" &
game=$!

question=$(window_named "Start FullScreen?")
xdotool windowfocus --sync "$question" key Escape  # Escape answers No: a window
window=$(window_named "Tarvenna")
xdotool windowfocus --sync "$window"
settled "$window"
import -window "$window" docs/menu.png

# Play: the menu's P, then right with a stroke now and then to stay clear of the floor.
xdotool keydown p
sleep 0.3
xdotool keyup p
xdotool keydown d
for _ in 1 2 3 4; do
  hold w 0.1
  sleep 0.45
done
xdotool keyup d
sleep 0.2
import -window "$window" docs/play.png

xdotool key Escape
wait "$game" || true
game=""
echo "wrote docs/menu.png and docs/play.png"
