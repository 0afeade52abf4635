/*
 * Hosts VST3 editor views on X11 with plain Xlib and poll(). Plug-ins register descriptors and
 * timers with a RunLoop; live loops sit in one static set, and pump() polls the whole set, then
 * lets each loop call its own handlers. openView() joins a view to a Frame and a ParentWindow, and
 * closeView() takes them apart in a chosen order. Windows are made on the shared hostDisplay, so
 * X::init() must succeed first. The set and the registration lists have no lock, so loops and
 * views belong to one thread; AudioFeeder runs its own.
 */
#include "ViewHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <set>

namespace viewhost
{
using namespace Steinberg;

namespace
{
    Display* hostDisplay = nullptr;
    std::atomic<int> xErrors { 0 };

    // Xlib ignores the returned value. Errors arrive asynchronously, so the count may lag behind
    // the faulty request until a round trip such as XSync.
    int countError (Display*, XErrorEvent*)
    {
        ++xErrors;
        return 0;
    }

    bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    double nowMs()
    {
        using namespace std::chrono;
        return duration<double, std::milli> (steady_clock::now().time_since_epoch()).count();
    }

    // Holds plain pointers and owns nothing: the RunLoop constructor and destructor keep it exact.
    // As a function-local static it is built on first use, whatever the order of static
    // initialisation.
    std::set<RunLoop*>& liveLoops()
    {
        static std::set<RunLoop*> loops;
        return loops;
    }
}

//==============================================================================
bool X::init()
{
    // Repeated calls keep the open connection, while a failed opening is tried again on the next
    // call.
    if (hostDisplay == nullptr)
    {
        hostDisplay = XOpenDisplay (nullptr);
        XSetErrorHandler (countError);
    }

    return hostDisplay != nullptr;
}

void* X::display() { return hostDisplay; }
int X::errors()    { return xErrors.load(); }

//==============================================================================
RunLoop::RunLoop()  { liveLoops().insert (this); }
RunLoop::~RunLoop() { liveLoops().erase (this); }

tresult PLUGIN_API RunLoop::queryInterface (const TUID iid, void** obj)
{
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, Linux::IRunLoop_iid))
    {
        // The pointer goes out with one reference counted, which the caller gives back through
        // release(). A count of zero deletes nothing here.
        addRef();
        *obj = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr || fd < 0)
        return kInvalidArgument;

    // Handlers are stored as plain pointers without addRef(), so a plug-in must unregister one
    // before it dies. One handler may stand here several times with different descriptors.
    events.push_back ({ handler, fd });
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    const auto before = events.size();
    // Removes the handler's registrations for every descriptor at once; an unchanged size means it
    // was not registered.
    events.erase (std::remove_if (events.begin(), events.end(), [handler] (const Event& e) { return e.handler == handler; }),
                  events.end());
    return events.size() != before ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval ms)
{
    // An interval of 0 would be due on every pass and turn pump() into a busy loop.
    if (handler == nullptr || ms == 0)
        return kInvalidArgument;

    timerList.push_back ({ handler, (double) ms, nowMs() + (double) ms });
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto before = timerList.size();
    timerList.erase (std::remove_if (timerList.begin(), timerList.end(), [handler] (const Timer& t) { return t.handler == handler; }),
                     timerList.end());
    return timerList.size() != before ? kResultTrue : kResultFalse;
}

void RunLoop::serveOnce (const std::vector<int>& readable, double now)
{
    // A handler may register or unregister while it is called: work on a copy and call only
    // registrations that still stand.
    const auto snapshot = events;

    for (const auto& e : snapshot)
    {
        // Handler and descriptor must both match. If the first handler called unregisters the
        // second, the second is skipped although its descriptor was readable.
        const auto stillThere = std::any_of (events.begin(), events.end(), [&] (const Event& x)
                                             { return x.handler == e.handler && x.fd == e.fd; });

        if (stillThere && std::find (readable.begin(), readable.end(), e.fd) != readable.end())
            e.handler->onFDIsSet (e.fd);
    }

    const auto timersNow = timerList;

    for (const auto& t : timersNow)
    {
        auto found = std::find_if (timerList.begin(), timerList.end(), [&] (const Timer& x) { return x.handler == t.handler; });

        if (found != timerList.end() && found->dueMs <= now)
        {
            // Rescheduled before the call, because onTimer() may change timerList and invalidate
            // `found`. Counting from `now` drops missed ticks: a 16 ms timer due at 100 but served
            // at 150 fires once and is next due at 166.
            found->dueMs = now + found->intervalMs;
            t.handler->onTimer();
        }
    }
}

void RunLoop::pump (int ms)
{
    const auto end = nowMs() + ms;

    for (;;)
    {
        const auto now = nowMs();

        if (now >= end)
            break;

        std::vector<pollfd> fds;
        // Waits at most 10 ms per pass, less when the end or a timer is nearer: with 200 ms left
        // and a timer due in 3.2 ms, wait is 3.2 and poll() gets 4. Rounding down would spin
        // through the last fraction of a millisecond.
        auto wait = std::min (end - now, 10.0);

        for (auto* loop : liveLoops())
        {
            // A descriptor shared by several handlers or loops is polled once; serveOnce() then
            // passes it to each of them.
            for (auto& e : loop->events)
                if (std::none_of (fds.begin(), fds.end(), [&] (const pollfd& p) { return p.fd == e.fd; }))
                    fds.push_back ({ e.fd, POLLIN, 0 });

            // An overdue timer gives 0 rather than a negative number, which poll() would take as
            // wait without limit.
            for (auto& t : loop->timerList)
                wait = std::min (wait, std::max (0.0, t.dueMs - now));
        }

        ::poll (fds.data(), (nfds_t) fds.size(), (int) std::ceil (wait));

        // Hang-ups and errors count as readable too, so that the handler gets called and can
        // notice a lost connection.
        std::vector<int> readable;
        for (auto& p : fds)
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                readable.push_back (p.fd);

        // A handler may close a view, which frees a frame and its loop: serve only loops still live.
        const std::vector<RunLoop*> loops (liveLoops().begin(), liveLoops().end());

        for (auto* loop : loops)
            if (liveLoops().count (loop) != 0)
                loop->serveOnce (readable, nowMs());
    }
}

int RunLoop::handlersInAllLoops()
{
    int total = 0;

    for (auto* loop : liveLoops())
        total += loop->handlers();

    return total;
}

//==============================================================================
Frame::Frame (RunLoop* sharedLoop)
    : ownLoop (sharedLoop == nullptr ? std::make_unique<RunLoop>() : nullptr),
      runLoop (sharedLoop == nullptr ? ownLoop.get() : sharedLoop)
{
}

// Also destroys the loop the frame brought along, which takes it out of the live set; a shared
// loop is left alone.
Frame::~Frame() = default;

tresult PLUGIN_API Frame::queryInterface (const TUID iid, void** obj)
{
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, IPlugFrame_iid))
    {
        addRef();
        *obj = static_cast<IPlugFrame*> (this);
        return kResultOk;
    }

    // Plug-ins find the run loop by querying their frame. The reference is counted on the loop,
    // not on the frame.
    if (sameIid (iid, Linux::IRunLoop_iid))
        return runLoop->queryInterface (iid, obj);

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API Frame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;

    ++resizeCount;
    const auto width = newSize->right - newSize->left;
    const auto height = newSize->bottom - newSize->top;

    // A zero size is an X error and a negative one would become huge as unsigned. The view still
    // gets onSize() when the window is left as it is.
    if (parent != 0 && width > 0 && height > 0 && width <= 16384 && height <= 16384)
        XResizeWindow (hostDisplay, parent, (unsigned) width, (unsigned) height);

    view->onSize (newSize);
    return kResultTrue;
}

//==============================================================================
ParentWindow::ParentWindow (int x, int y, int width, int height)
{
    const auto screen = DefaultScreen (hostDisplay);
    // X refuses windows without area, so an empty view rectangle still yields a 1 x 1 parent.
    window = XCreateSimpleWindow (hostDisplay, RootWindow (hostDisplay, screen), x, y,
                                  (unsigned) std::max (1, width), (unsigned) std::max (1, height), 0,
                                  BlackPixel (hostDisplay, screen), BlackPixel (hostDisplay, screen));

    // No window manager places it: keep it where it is asked to be.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;
    // Must come before mapping, since that is when a window manager would step in.
    XChangeWindowAttributes (hostDisplay, window, CWOverrideRedirect, &attributes);
    XMapRaised (hostDisplay, window);
    // The server must know the window before its id is used from another connection.
    XSync (hostDisplay, False);
}

ParentWindow::~ParentWindow()
{
    XDestroyWindow (hostDisplay, window);
    XSync (hostDisplay, False);
}

std::pair<int, int> ParentWindow::size() const
{
    XWindowAttributes attributes {};
    XGetWindowAttributes (hostDisplay, window, &attributes);
    return { attributes.width, attributes.height };
}

int ParentWindow::children() const
{
    Window root = 0, parentOfWindow = 0;
    Window* list = nullptr;
    unsigned int count = 0;

    if (XQueryTree (hostDisplay, window, &root, &parentOfWindow, &list, &count) == 0)
        return -1;

    // Xlib hands back a null list when there are no children.
    if (list != nullptr)
        XFree (list);

    return (int) count;
}

std::vector<std::uint32_t> ParentWindow::picture() const
{
    // Pending requests are carried out before the pixels are read. If XGetImage() fails, the
    // result is an empty vector.
    XSync (hostDisplay, False);
    const auto [width, height] = size();
    std::vector<std::uint32_t> pixels;

    if (auto* image = XGetImage (hostDisplay, window, 0, 0, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap))
    {
        pixels.reserve ((size_t) width * (size_t) height);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back ((std::uint32_t) XGetPixel (image, x, y));

        XDestroyImage (image);
    }

    return pixels;
}

//==============================================================================
std::pair<int, int> gridPosition (int slot)
{
    // Six cells to a row: slot 15 is column 3, row 2, at (1020, 900).
    return { (slot % 6) * 340, (slot / 6) * 450 };
}

IPlugView* createEditorView (Vst::IEditController& controller)
{
    return controller.createView (Vst::ViewType::kEditor);
}

OpenView openView (Vst::IEditController& controller, int slot, RunLoop* sharedLoop)
{
    OpenView open;
    open.view = createEditorView (controller);

    if (open.view == nullptr)
        return open;

    open.frame = std::make_unique<Frame> (sharedLoop);
    // The frame comes before attached(), so the view can already reach its run loop while
    // attaching.
    open.view->setFrame (open.frame.get());

    ViewRect rect {};
    open.view->getSize (&rect);
    const auto [x, y] = gridPosition (slot);
    open.parent = std::make_unique<ParentWindow> (x, y, rect.right - rect.left, rect.bottom - rect.top);
    open.frame->setParent (open.parent->id());

    // Without X11 embedding support attachResult keeps its initial kResultFalse.
    if (open.view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) == kResultTrue)
        open.attachResult = open.view->attached (open.parent->handle(), kPlatformTypeX11EmbedWindowID);

    return open;
}

void closeView (OpenView& open, CloseOrder order)
{
    if (open.view == nullptr)
        return;

    if (order == CloseOrder::removedFirst)
    {
        open.view->removed();
        open.view->setFrame (nullptr);
    }
    else
    {
        open.view->setFrame (nullptr);
        open.view->removed();
    }

    // By now the view must have let go of frame and loop, as its final release runs after both are
    // freed.
    open.frame.reset();
    open.parent.reset();
    open.view->release();
    open.view = nullptr;
}

//==============================================================================
AudioFeeder::AudioFeeder (std::vector<rawvst3::Instance*> instances)
    : plugins (std::move (instances)), thread ([this] { run(); })
{
}

AudioFeeder::~AudioFeeder()
{
    // The flag is read once per block, so join() waits for the current block and its pause. The
    // instances must outlive this object.
    stop = true;
    thread.join();
}

void AudioFeeder::run()
{
    constexpr int blockSize = 256;
    std::vector<std::vector<float>> input (2, std::vector<float> (blockSize));
    std::vector<std::vector<float>> output (2, std::vector<float> (blockSize));
    std::vector<float*> in { input[0].data(), input[1].data() };
    std::vector<float*> out { output[0].data(), output[1].data() };
    std::uint32_t noise = 12345;
    long sample = 0;

    while (! stop)
    {
        // Bursts of noise on a low tone, so every scene has something to show.
        for (int i = 0; i < blockSize; ++i, ++sample)
        {
            // Unsigned wrap-around is intended. The top 24 bits, 0 to 16777215, divided by 8388608
            // and less 1, give noise from -1 to just under 1.
            noise = noise * 1664525u + 1013904223u;
            // At 48000 Hz this is 62.5 ms loud in every 250 ms. Noise at 0.6 plus the tone at 0.3
            // peaks near 0.9, below full scale.
            const auto burst = (sample % 12000) < 3000 ? 0.6f : 0.05f;
            const auto value = burst * ((float) (noise >> 8) / 8388608.0f - 1.0f)
                             + 0.3f * (float) std::sin (2.0 * 3.14159265358979 * 110.0 * (double) sample / 48000.0);
            input[0][(size_t) i] = value;
            input[1][(size_t) i] = value;
        }

        for (auto* plugin : plugins)
            plugin->process (in, out, blockSize);

        ++blockCount;
        // A block lasts 256 / 48000 s, about 5.3 ms, so a 5 ms pause leaves a little time for
        // processing.
        std::this_thread::sleep_for (std::chrono::microseconds (5000));
    }
}
} // namespace viewhost
