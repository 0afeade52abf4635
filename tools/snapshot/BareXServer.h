#pragma once

/** Prepares a bare X server (such as Xvfb without a window manager) for the framework's windows.

    The framework looks up the window-manager protocol atoms only if they already exist and then
    sets them on every new window; on a server that no client has told about them yet, that is an
    invalid atom and Xlib aborts the process. This interns them, and keeps a connection open so the
    server does not reset and forget them. Call before the framework opens its display. Does
    nothing when no display is reachable. */
void prepareBareXServer();
