#pragma once
// Connections to the X server that helper threads own (the clipboard's owner window, the wake-up
// of the frame loop). Requests on them may name another client's window that closes meanwhile;
// Xlib reports such errors through one handler for the whole process, whose default ends the
// program. On these connections they are dropped; errors on every other connection (SFML's)
// still reach the handler that was there before.
#include <X11/Xlib.h>

// Opens a connection to the display DISPLAY names; null when there is none. The first call
// installs the process's error handler, so make it on the thread that runs SFML's windows,
// before or between window creations, never during one (SFML swaps the handler meanwhile).
Display* openQuietDisplay();
// Closes a connection from openQuietDisplay.
void closeQuietDisplay(Display* display);
