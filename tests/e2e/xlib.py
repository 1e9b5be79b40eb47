# xlib.py -- what xdotool cannot do: a window manager's close request, and the cursor's picture
# Xlib (Debian: python3-xlib) is imported where it is used, so that e2e.py --list runs without it;
# check_tools() names the package when it is missing.

ALPHA_BITS = 0xFF000000  # of a cursor pixel, which XFIXES gives as ARGB


def _open(display_name):
    """A connection to the display, or None when there is none to be had."""
    from Xlib import display, error
    try:
        return display.Display(display_name)
    except error.DisplayError:
        return None


def request_close(display_name, window_id):
    """Sends WM_DELETE_WINDOW to the window; True when the server took the message."""
    from Xlib import X
    from Xlib.protocol import event
    connection = _open(display_name)
    if connection is None:
        return False
    refused = []

    def refuse(failure, _request):
        refused.append(failure)
        return True  # taken care of: Xlib's own handler would print it as well

    try:
        window = connection.create_resource_object("window", window_id)
        message = event.ClientMessage(
            window=window, client_type=connection.intern_atom("WM_PROTOCOLS"),
            data=(32, [connection.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message, event_mask=X.NoEventMask, propagate=False,
                          onerror=refuse)
        connection.sync()  # a refusal (no such window) arrives by then
    finally:
        connection.close()
    return not refused


def cursor_visible(display_name):
    """Whether the cursor shown where the pointer is has any visible pixel; None if unknown."""
    connection = _open(display_name)
    if connection is None:
        return None
    try:
        if not connection.has_extension("XFIXES"):
            return None
        connection.xfixes_query_version()  # the extension answers nothing before this
        image = connection.xfixes_get_cursor_image(connection.screen().root)
        return any(pixel & ALPHA_BITS for pixel in image.cursor_image)
    finally:
        connection.close()
