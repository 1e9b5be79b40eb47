#!/usr/bin/env python3
# message_box.py -- shows one SDL message box with a given text, so the tests have a picture of what the game's should look like
#
#   message_box.py CAPTION TEXT ok|yesno
#
# The X11 message box of SDL draws its text into the window and keeps no copy anywhere a test
# could read, so a box the game shows is compared with one drawn here by the same library with
# the text the test expects. The buttons are laid out as the game lays out its own, and the box is
# drawn in the C locale, as the game draws its own: the locale picks the box's fonts.
import ctypes
import os
import sys

RETURN_KEY, ESCAPE_KEY = 1, 2  # SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, _ESCAPEKEY_DEFAULT


class Button(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("buttonid", ctypes.c_int), ("text", ctypes.c_char_p)]


class Box(ctypes.Structure):
    _fields_ = [("flags", ctypes.c_uint32), ("window", ctypes.c_void_p), ("title", ctypes.c_char_p),
                ("message", ctypes.c_char_p), ("numbuttons", ctypes.c_int), ("buttons", ctypes.POINTER(Button)),
                ("colorScheme", ctypes.c_void_p)]


def main():
    caption, text, kind = sys.argv[1], sys.argv[2], sys.argv[3]
    os.environ["LC_ALL"] = "C"  # SDL's box takes its locale from the environment
    sdl = ctypes.CDLL("libSDL2-2.0.so.0")
    if kind == "yesno":
        buttons = (Button * 2)(Button(ESCAPE_KEY, 0, b"No"), Button(RETURN_KEY, 1, b"Yes"))
    else:
        buttons = (Button * 1)(Button(RETURN_KEY | ESCAPE_KEY, 0, b"OK"))
    box = Box(0, None, caption.encode(), text.encode(), len(buttons), buttons, None)
    pressed = ctypes.c_int(-1)
    return 0 if sdl.SDL_ShowMessageBox(ctypes.byref(box), ctypes.byref(pressed)) == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
