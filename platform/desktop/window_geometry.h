// The window's pure arithmetic: its first size, and which video drivers stand for no
// display at all.
#pragma once

namespace apfel {

// The largest whole scale at which the 640 x 480 screen fits the usable display area
// with room for the window's frame; at least 1.
int chooseWindowScale(int usableWidth, int usableHeight);

// True for the video drivers that draw nowhere a person could see (the library's
// stand-ins for a missing display), and for no driver at all.
bool showsNoWindow(const char* driver);

// Whether a driver is worth probing when the user named none: not a stand-in, and the
// Wayland one only where its client library can look for a compositor without
// complaining on the terminal (an absolute WAYLAND_DISPLAY, a WAYLAND_SOCKET, or an
// absolute XDG_RUNTIME_DIR; null when unset).
bool worthProbing(const char* driver, const char* runtimeDir, const char* waylandDisplay, const char* waylandSocket);

}  // namespace apfel
