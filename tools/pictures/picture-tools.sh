# picture-tools.sh -- sourced by make-pictures.sh and make-icons.sh: the renderer and the Python
# they draw with, each checked before anything is written
#
#   . tools/pictures/picture-tools.sh; need_picture_tools NAME   (NAME prefixes the messages)
# Sets python to Debian's python3, which has Pillow; another python3 first on PATH may not.

need_picture_tools() {
    if ! command -v rsvg-convert >/dev/null 2>&1; then
        echo "$1: rsvg-convert not found (apt-get install librsvg2-bin)" >&2
        exit 1
    fi
    python=/usr/bin/python3
    [ -x "$python" ] || python=python3
    if ! "$python" -c "import PIL" 2>/dev/null; then
        echo "$1: $python has no Pillow (apt-get install python3-pil)" >&2
        exit 1
    fi
}
