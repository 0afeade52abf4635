/*
 * Creates the window-manager atoms by name on the X server through a connection of its own.
 */
#include "BareXServer.h"

#include <X11/Xlib.h>

void prepareBareXServer()
{
    // Never closed. Once it is set, later calls return at once; after a failed open it stays null,
    // so the next call tries again.
    static Display* keeper = nullptr;

    if (keeper != nullptr)
        return;

    keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
        return;

    // Every atom the framework looks up only if it exists.
    const char* const names[] { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE",
                                "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_FRAME_EXTENTS",
                                "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_WIN_HINTS", "KWM_WIN_DECORATION",
                                "_KDE_NET_WM_WINDOW_TYPE_OVERRIDE", "_NET_WM_ALLOWED_ACTIONS",
                                "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_WINDOW_TYPE_NORMAL" };

    // False for only-if-exists makes the server create a missing atom.
    for (auto* name : names)
        XInternAtom (keeper, name, False);

    XSync (keeper, False);
}
