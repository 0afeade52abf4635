#pragma once

// A raw VST3 host for plug-in views on Linux, on top of rawvst3 (tests/host): the host's side of
// IPlugView. It gives each view an IPlugFrame whose resizeView resizes the parent window and answers
// with onSize, as hosts do; a Linux::IRunLoop, either one per window (the frame itself) or one shared
// by every window; a real X11 parent window per view; and the picture of that window. Everything
// here runs on the thread that created the display (the host's user-interface thread), except the
// audio feeder.

#include "RawVst3Host.h"

#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
 #pragma GCC diagnostic ignored "-Wshadow"
 #pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <pluginterfaces/gui/iplugview.h>
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace viewhost
{
using Steinberg::tresult;
using Steinberg::uint32;

/** The host's display connection, opened by init(). Its X error handler counts errors instead of
    ending the process (as hosts' toolkits do), so a bad window id sent by a test is survivable. */
struct X
{
    /** Opens the display; false when there is none. */
    static bool init();
    static void* display();          // the Display*
    static int errors();             // X errors seen so far
};

/** Reference counts kept for the plug-in's sake; the host decides when the object dies. */
class Counted
{
public:
    uint32 references() const { return count.load(); }

protected:
    uint32 retain()     { return ++count; }
    uint32 releaseOne() { return --count; }

private:
    std::atomic<uint32> count { 1 };
};

/** A host run loop. It keeps the plug-in's event handlers by file descriptor and its timers; pump()
    serves every live loop. */
class RunLoop final : public Steinberg::Linux::IRunLoop, public Counted
{
public:
    RunLoop();
    ~RunLoop();

    RunLoop (const RunLoop&) = delete;
    RunLoop& operator= (const RunLoop&) = delete;

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override  { return retain(); }
    uint32 PLUGIN_API release() override { return releaseOne(); }

    tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval ms) override;
    tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    /** Event handler registrations (handler, descriptor) currently held. */
    int handlers() const { return (int) events.size(); }
    int timers() const   { return (int) timerList.size(); }

    /** Serves every live run loop for about `ms` milliseconds: polls their descriptors, calls the
        handlers of those that are readable and fires due timers. */
    static void pump (int ms);

    /** Registrations held by all live loops together. */
    static int handlersInAllLoops();

private:
    struct Event { Steinberg::Linux::IEventHandler* handler; int fd; };
    struct Timer { Steinberg::Linux::ITimerHandler* handler; double intervalMs; double dueMs; };

    void serveOnce (const std::vector<int>& readable, double nowMs);

    std::vector<Event> events;
    std::vector<Timer> timerList;
};

/** The host's frame of one view. With no shared loop it is the window's own run loop too. */
class Frame final : public Steinberg::IPlugFrame, public Counted
{
public:
    /** `sharedLoop` null: the frame brings its own loop. */
    explicit Frame (RunLoop* sharedLoop = nullptr);
    ~Frame();

    Frame (const Frame&) = delete;
    Frame& operator= (const Frame&) = delete;

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override  { return retain(); }
    uint32 PLUGIN_API release() override { return releaseOne(); }

    /** Resizes the parent window and hands the size to the view, as hosts do. */
    tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    RunLoop& loop() { return *runLoop; }
    void setParent (unsigned long window) { parent = window; }
    int resizes() const { return resizeCount; }

private:
    std::unique_ptr<RunLoop> ownLoop;
    RunLoop* runLoop;
    unsigned long parent = 0;
    int resizeCount = 0;
};

/** A top-level X window to embed a view in, mapped at a position of its own on the screen. */
class ParentWindow
{
public:
    ParentWindow (int x, int y, int width, int height);
    ~ParentWindow();

    ParentWindow (const ParentWindow&) = delete;
    ParentWindow& operator= (const ParentWindow&) = delete;

    unsigned long id() const { return window; }
    void* handle() const { return reinterpret_cast<void*> (window); }

    /** The window's pixels as the X server shows them (children included), row by row. */
    std::vector<std::uint32_t> picture() const;

    /** How many child windows it has (an embedded editor is one); -1 when it is gone. */
    int children() const;

    /** The window's size as the X server has it. */
    std::pair<int, int> size() const;

private:
    unsigned long window = 0;
};

/** A view as a host opens it: createView, setFrame, a parent window at the view's size, attached. */
struct OpenView
{
    Steinberg::IPlugView* view = nullptr;
    std::unique_ptr<Frame> frame;
    std::unique_ptr<ParentWindow> parent;
    tresult attachResult = Steinberg::kResultFalse;
};

/** Slot i of a grid of 340 x 450 cells on the screen. */
std::pair<int, int> gridPosition (int slot);

/** createView ("editor"); null when the controller gives none. */
Steinberg::IPlugView* createEditorView (Steinberg::Vst::IEditController& controller);

/** Opens a view in grid slot `slot`: check `view` and `attachResult`. */
OpenView openView (Steinberg::Vst::IEditController& controller, int slot, RunLoop* sharedLoop);

enum class CloseOrder
{
    removedFirst,   // removed(), then setFrame (nullptr)
    frameFirst      // setFrame (nullptr), then removed(), as the SDK's editor host does
};

/** Closes as hosts do: the two calls in the given order, then the frame (with its own loop) and
    the parent window are freed, and only then is the view released. */
void closeView (OpenView& open, CloseOrder order);

/** Feeds every instance a busy stereo signal from a thread of its own, block after block at about
    real-time pace, until destroyed. The instances must be set up and active. */
class AudioFeeder
{
public:
    explicit AudioFeeder (std::vector<rawvst3::Instance*> instances);
    ~AudioFeeder();

    int blocks() const { return blockCount.load(); }

private:
    void run();

    std::vector<rawvst3::Instance*> plugins;
    std::atomic<bool> stop { false };
    std::atomic<int> blockCount { 0 };
    std::thread thread;
};

/** The bundles named on the command line, opened once. */
std::vector<rawvst3::Module*>& modules();
} // namespace viewhost
