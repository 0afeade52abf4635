# Changes to the editor view of the framework's VST3 client (see Vst3ClientPatch.cmake, which
# includes this file and applies each change the same way): the view's run loop and its lifetime.
#
#   - Each view registers the framework's event handlers with the run loop of its own frame and
#     unregisters exactly that registration from exactly that loop, when the host withdraws the frame
#     (setFrame) or removes the view, whichever comes first. Hosts that give every window the same
#     loop and hosts that give each window its own both keep every other open editor served, in
#     either close order, and no loop is called once its frame is gone.
#   - The reference that asking the frame for its run loop adds is released.
#   - A view never takes over an editor that another view of the same instance shows, and attached()
#     refuses a second parent and a window that does not exist, leaving the view as it was.

#---------------------------------------------------------------------------------------------------
kalustra_vst3_change("editor view: each view registers and unregisters its own run loop" [==[
    //==============================================================================
    void registerHandlerForFrame (IPlugFrame* plugFrame)
    {
        if (auto* runLoop = getRunLoopFromFrame (plugFrame))
        {
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
            updateCurrentMessageThread();
        }
    }

    void unregisterHandlerForFrame (IPlugFrame* plugFrame)
    {
        if (auto* runLoop = getRunLoopFromFrame (plugFrame))
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });
    }
]==] [==[
    //==============================================================================
    // Kalustra: every view registers with the run loop of its own frame and later unregisters that
    // one registration. Hosts often hand every window the same loop, so one loop may stand in
    // hostRunLoops several times: unregistering removes a single entry, and the handlers stay with
    // the loops of the views still open. The caller keeps the returned loop, with the reference the
    // query added, until it hands it back to unregisterRunLoop.
    Steinberg::Linux::IRunLoop* registerHandlerForFrame (IPlugFrame* plugFrame)
    {
        auto* runLoop = plugFrame != nullptr ? getRunLoopFromFrame (plugFrame) : nullptr;

        if (runLoop != nullptr)
        {
            refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.insert (runLoop); });
            updateCurrentMessageThread();
        }

        return runLoop;
    }

    void unregisterRunLoop (Steinberg::Linux::IRunLoop* runLoop)
    {
        refreshAttachedEventLoop ([this, runLoop]
        {
            const auto found = hostRunLoops.find (runLoop);

            if (found != hostRunLoops.end())
                hostRunLoops.erase (found);
        });
    }
]==])

kalustra_vst3_change("editor view: whether a parent window exists" [==[
HostMessageThreadState EventHandler::hostMessageThreadState;

#endif
]==] [==[
HostMessageThreadState EventHandler::hostMessageThreadState;

// Kalustra: whether an X window with this id exists on the framework's display. The question runs
// under an error handler of its own, so a window that is gone is an answer instead of an X error
// that may end the host; errors of other displays and requests go on to the handler it replaced.
namespace KalustraWindowCheck
{
    static ::Display* display = nullptr;
    static ::Window window = 0;
    static XErrorHandler previous = nullptr;
    static bool missing = false;

    static int onError (::Display* d, XErrorEvent* e)
    {
        if (d == display && e->resourceid == window)
        {
            missing = true;
            return 0;
        }

        return previous != nullptr ? previous (d, e) : 0;
    }

    static bool isExistingWindow (void* windowId)
    {
        auto* d = XWindowSystem::getInstance()->getDisplay();

        if (d == nullptr || windowId == nullptr)
            return false;

        XWindowSystemUtilities::ScopedXLock xLock;
        auto* x11 = X11Symbols::getInstance();

        display = d;
        window = (::Window) (pointer_sized_uint) windowId;
        missing = false;
        previous = x11->xSetErrorHandler (onError);

        XWindowAttributes attributes {};
        const auto status = x11->xGetWindowAttributes (d, window, &attributes);

        x11->xSetErrorHandler (previous);
        display = nullptr;
        previous = nullptr;

        return status != 0 && ! missing;
    }
}

#endif
]==])

kalustra_vst3_change("editor view: the view's own run-loop registration" [==[
        SharedResourcePointer<EventHandler> eventHandler;
       #endif
]==] [==[
        SharedResourcePointer<EventHandler> eventHandler;

        // Kalustra: the run loop this view registered with, held with the reference the frame gave
        // until the view unregisters: when the frame is withdrawn or replaced, when the view is
        // removed, or at the latest when the view is destroyed.
        struct RunLoopRegistration
        {
            EventHandler& handler;
            Steinberg::Linux::IRunLoop* loop = nullptr;

            void registerWith (IPlugFrame* frame)
            {
                if (loop == nullptr)
                    loop = handler.registerHandlerForFrame (frame);
            }

            void unregister()
            {
                if (auto* registered = std::exchange (loop, nullptr))
                {
                    handler.unregisterRunLoop (registered);
                    registered->release();
                }
            }

            ~RunLoopRegistration() { unregister(); }
        };

        RunLoopRegistration runLoopRegistration { eventHandler.get() };
       #endif
]==])

kalustra_vst3_change("editor view: attached() refuses what it cannot do" [==[
            if (parent == nullptr || isPlatformTypeSupported (type) == kResultFalse)
                return kResultFalse;

           #if JUCE_LINUX || JUCE_BSD
            eventHandler->registerHandlerForFrame (plugFrame);
           #endif

            systemWindow = parent;
]==] [==[
            if (parent == nullptr || isPlatformTypeSupported (type) == kResultFalse)
                return kResultFalse;

           #if JUCE_LINUX || JUCE_BSD
            // Kalustra: a view shows in one parent at a time, and only in a window that exists;
            // anything else is refused and leaves the view as it was. The editor must be this
            // view's own (see createContentWrapperComponentIfNeeded), so it is made before the view
            // registers with its frame's run loop.
            if (systemWindow != nullptr)
                return systemWindow == parent ? kResultTrue : kResultFalse;

            if (! KalustraWindowCheck::isExistingWindow (parent))
                return kResultFalse;

            createContentWrapperComponentIfNeeded();

            if (component == nullptr)
                return kResultFalse;

            runLoopRegistration.registerWith (plugFrame);
           #endif

            systemWindow = parent;
]==])

kalustra_vst3_change("editor view: removed() unregisters its own run loop; setFrame" [==[
           #if JUCE_LINUX || JUCE_BSD
            eventHandler->unregisterHandlerForFrame (plugFrame);
           #endif

            return CPluginView::removed();
        }
]==] [==[
           #if JUCE_LINUX || JUCE_BSD
            // Kalustra: the loop the view registered with, not the frame's (which may be gone).
            runLoopRegistration.unregister();
           #endif

            return CPluginView::removed();
        }

        // Kalustra: the frame and its run loop belong to the host and may go as soon as the frame is
        // withdrawn, so the view leaves the loop first; hosts close in either order of removed() and
        // setFrame (nullptr). An attached view given a new frame registers with that frame's loop.
        tresult PLUGIN_API setFrame (IPlugFrame* frame) override
        {
           #if JUCE_LINUX || JUCE_BSD
            if (frame != plugFrame)
                runLoopRegistration.unregister();
           #endif

            const auto result = CPluginView::setFrame (frame);

           #if JUCE_LINUX || JUCE_BSD
            if (frame != nullptr && systemWindow != nullptr && component != nullptr)
                runLoopRegistration.registerWith (frame);
           #endif

            return result;
        }
]==])

kalustra_vst3_change("editor view: never another view's editor" [==[
                component.reset (new ContentWrapperComponent (*this));
                component->createEditor (pluginInstance);
]==] [==[
                // Kalustra: the processor has one editor at a time, owned by the view that made it.
                // While another view of this instance shows it, this view makes none (and cannot be
                // attached) instead of taking over an editor the other view will delete.
                if (pluginInstance.getActiveEditor() != nullptr)
                    return;

                component.reset (new ContentWrapperComponent (*this));
                component->createEditor (pluginInstance);
]==])
