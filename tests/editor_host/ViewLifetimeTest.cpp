// The plug-in's editor view through raw VST3 calls, as Linux hosts drive it: several instances'
// editors on one shared run loop or on one loop per window, closed in either order of removed() and
// setFrame (nullptr), frames freed as soon as a view is closed; views of one instance created,
// attached, removed and released in any order; attached() refused where it cannot be done.
#include "ViewHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace viewhost;

namespace
{
    rawvst3::Module& firstBundle()
    {
        return *modules().front();
    }

    std::vector<std::unique_ptr<rawvst3::Instance>> activeInstances (rawvst3::Module& module, int count)
    {
        std::vector<std::unique_ptr<rawvst3::Instance>> instances;

        for (int i = 0; i < count; ++i)
        {
            auto instance = std::make_unique<rawvst3::Instance> (module);
            EXPECT_EQ (instance->error(), "");
            EXPECT_EQ (instance->setupProcessing (48000.0, 256), kResultOk);
            EXPECT_EQ (instance->setActive (true), kResultOk);
            EXPECT_EQ (instance->setProcessing (true), kResultOk);
            instances.push_back (std::move (instance));
        }

        return instances;
    }

    std::vector<rawvst3::Instance*> pointers (const std::vector<std::unique_ptr<rawvst3::Instance>>& instances)
    {
        std::vector<rawvst3::Instance*> result;
        for (auto& i : instances)
            result.push_back (i.get());
        return result;
    }

    /** The views among `views` whose picture did not change while the loops were served for up to
        about a second (audio keeps the editors' scenes moving). */
    std::vector<int> frozenViews (const std::vector<OpenView*>& views)
    {
        std::vector<std::vector<std::uint32_t>> before;
        for (auto* v : views)
            before.push_back (v->parent->picture());

        std::vector<bool> changed (views.size(), false);

        for (int round = 0; round < 5 && std::find (changed.begin(), changed.end(), false) != changed.end(); ++round)
        {
            RunLoop::pump (200);

            for (size_t i = 0; i < views.size(); ++i)
                if (! changed[i])
                    changed[i] = views[i]->parent->picture() != before[i];
        }

        std::vector<int> frozen;
        for (size_t i = 0; i < views.size(); ++i)
            if (! changed[i])
                frozen.push_back ((int) i);

        return frozen;
    }

    struct LoopCase
    {
        int instances;
        bool sharedLoop;
        bool firstOpenedClosesFirst;
        CloseOrder order;
    };

    std::string describe (const LoopCase& c)
    {
        return std::to_string (c.instances) + " editors, " + (c.sharedLoop ? "one shared run loop" : "one run loop per window")
             + ", closed " + (c.firstOpenedClosesFirst ? "first-opened first" : "last-opened first") + ", "
             + (c.order == CloseOrder::removedFirst ? "removed() then setFrame (nullptr)" : "setFrame (nullptr) then removed()");
    }
}

// Every open editor keeps being served until the last one closes, in every close order and with
// either run-loop design; handlers sit only on loops that are still alive, none stay after the last
// view, and the frame's and the loop's reference counts are back to the host's own.
TEST (ViewRunLoop, EveryOpenEditorKeepsBeingServedUntilTheLastCloses)
{
    ASSERT_FALSE (modules().empty()) << "pass the bundles to host on the command line";

    const LoopCase cases[] {
        { 2, true, true, CloseOrder::removedFirst },   { 2, true, false, CloseOrder::removedFirst },
        { 2, true, true, CloseOrder::frameFirst },     { 2, true, false, CloseOrder::frameFirst },
        { 2, false, true, CloseOrder::removedFirst },  { 2, false, false, CloseOrder::removedFirst },
        { 2, false, true, CloseOrder::frameFirst },    { 2, false, false, CloseOrder::frameFirst },
        { 16, true, true, CloseOrder::frameFirst },    { 16, true, false, CloseOrder::removedFirst },
        { 16, false, true, CloseOrder::removedFirst }, { 16, false, false, CloseOrder::frameFirst },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (describe (c));

        auto instances = activeInstances (firstBundle(), c.instances);
        AudioFeeder audio (pointers (instances));
        RunLoop shared;
        std::vector<OpenView> views;

        for (int i = 0; i < c.instances; ++i)
        {
            views.push_back (openView (*instances[(size_t) i]->controller(), i, c.sharedLoop ? &shared : nullptr));
            ASSERT_NE (views.back().view, nullptr);
            ASSERT_EQ (views.back().attachResult, kResultTrue);
        }

        RunLoop::pump (300);
        std::vector<OpenView*> open;
        for (auto& v : views)
            open.push_back (&v);

        EXPECT_EQ (frozenViews (open), std::vector<int>()) << "before any editor closed";

        while (! open.empty())
        {
            auto* closing = c.firstOpenedClosesFirst ? open.front() : open.back();
            open.erase (std::find (open.begin(), open.end(), closing));

            auto* frame = closing->frame.get();
            auto* loop = &frame->loop();

            if (c.order == CloseOrder::removedFirst)
            {
                closing->view->removed();
                closing->view->setFrame (nullptr);
            }
            else
            {
                closing->view->setFrame (nullptr);
                closing->view->removed();
            }

            EXPECT_EQ (frame->references(), 1u) << "the host's own reference only, after a close";

            if (! c.sharedLoop)
            {
                EXPECT_EQ (loop->references(), 1u);
                EXPECT_EQ (loop->handlers(), 0) << "handlers left on the closed window's loop";
            }

            closeView (*closing, c.order); // frees the frame and its loop, then releases the view
            SCOPED_TRACE (std::to_string (open.size()) + " editors still open");

            if (open.empty())
                break;

            EXPECT_GT (RunLoop::handlersInAllLoops(), 0) << "no handler registered while editors are open";

            const auto frozen = frozenViews (open);
            EXPECT_TRUE (frozen.empty()) << frozen.size() << " of " << open.size() << " still-open editors froze";

            if (testing::Test::HasFailure())
                break;
        }

        for (auto* v : open)
            closeView (*v, c.order);

        EXPECT_EQ (RunLoop::handlersInAllLoops(), 0) << "handlers registered after the last view closed";
        EXPECT_EQ (shared.references(), 1u);

        if (testing::Test::HasFailure())
            return;
    }
}

// attached() refuses what it cannot do and leaves the view as it was: a second parent while
// attached, and a window id that does not exist.
TEST (ViewAttach, RefusesASecondParentAndAWindowThatDoesNotExist)
{
    ASSERT_FALSE (modules().empty());

    for (auto* module : modules())
    {
        auto instances = activeInstances (*module, 1);
        AudioFeeder audio (pointers (instances));
        auto* controller = instances[0]->controller();

        // A window that does not exist: refused, nothing registered; the view then attaches.
        {
            auto* view = createEditorView (*controller);
            ASSERT_NE (view, nullptr);
            Frame frame;
            view->setFrame (&frame);

            unsigned long gone = 0;
            {
                ParentWindow destroyed (0, 0, 100, 100);
                gone = destroyed.id();
            }

            EXPECT_EQ (view->attached (reinterpret_cast<void*> (gone), kPlatformTypeX11EmbedWindowID), kResultFalse);
            EXPECT_EQ (frame.loop().handlers(), 0);

            ParentWindow parent (0, 0, 330, 440);
            frame.setParent (parent.id());
            EXPECT_EQ (view->attached (parent.handle(), kPlatformTypeX11EmbedWindowID), kResultTrue);
            RunLoop::pump (100);
            EXPECT_EQ (parent.children(), 1);

            view->removed();
            view->setFrame (nullptr);
            EXPECT_EQ (frame.references(), 1u);
            EXPECT_EQ (frame.loop().handlers(), 0);
            view->release();
        }

        // A second parent while attached: refused, the editor stays in the first and keeps moving.
        {
            auto first = openView (*controller, 0, nullptr);
            ASSERT_NE (first.view, nullptr);
            ASSERT_EQ (first.attachResult, kResultTrue);
            RunLoop::pump (100);
            const auto handlers = first.frame->loop().handlers();

            ParentWindow second (340, 0, 330, 440);
            EXPECT_EQ (first.view->attached (second.handle(), kPlatformTypeX11EmbedWindowID), kResultFalse);
            RunLoop::pump (100);

            EXPECT_EQ (first.parent->children(), 1) << "the editor left its first parent";
            EXPECT_EQ (second.children(), 0) << "the editor moved to the second parent";
            EXPECT_EQ (first.frame->loop().handlers(), handlers) << "the refused call registered handlers";
            EXPECT_TRUE (frozenViews ({ &first }).empty()) << "the editor froze";

            closeView (first, CloseOrder::frameFirst);
        }

        EXPECT_EQ (RunLoop::handlersInAllLoops(), 0);
    }
}

namespace
{
    enum class Op { create, attach, remove, unframe, release };

    /** One view of the instance as the permutations drive it: its frame and parent window exist from
        createView to release and are freed right after release. */
    struct ScriptedView
    {
        IPlugView* view = nullptr;
        std::unique_ptr<Frame> frame;
        std::unique_ptr<ParentWindow> parent;
        int slot = 0;

        void apply (Op op, Vst::IEditController& controller)
        {
            if (op == Op::create)
            {
                view = createEditorView (controller);
                frame = std::make_unique<Frame>();
                const auto [x, y] = gridPosition (slot);
                parent = std::make_unique<ParentWindow> (x, y, 330, 440);
                frame->setParent (parent->id());

                if (view != nullptr)
                    view->setFrame (frame.get());

                return;
            }

            if (view == nullptr)
                return;

            switch (op)
            {
                case Op::attach:  view->attached (parent->handle(), kPlatformTypeX11EmbedWindowID); break;
                case Op::remove:  view->removed(); break;
                case Op::unframe: view->setFrame (nullptr); break;
                case Op::release:
                    view->release();
                    view = nullptr;
                    break;
                case Op::create:  break;
            }
        }

        void free()
        {
            frame.reset();
            parent.reset();
        }
    };

    const char* name (Op op)
    {
        switch (op)
        {
            case Op::create:  return "create";
            case Op::attach:  return "attach";
            case Op::remove:  return "remove";
            case Op::unframe: return "setFrame(null)";
            case Op::release: return "release";
        }
        return "?";
    }

    /** Every interleaving of two scripts, as a list of (view, op) steps. */
    void interleavings (const std::vector<Op>& a, const std::vector<Op>& b, size_t i, size_t j,
                        std::vector<std::pair<int, Op>>& prefix,
                        const std::function<void (const std::vector<std::pair<int, Op>>&)>& visit)
    {
        if (i == a.size() && j == b.size())
        {
            visit (prefix);
            return;
        }

        if (i < a.size())
        {
            prefix.emplace_back (0, a[i]);
            interleavings (a, b, i + 1, j, prefix, visit);
            prefix.pop_back();
        }

        if (j < b.size())
        {
            prefix.emplace_back (1, b[j]);
            interleavings (a, b, i, j + 1, prefix, visit);
            prefix.pop_back();
        }
    }
}

// Two views of one instance, driven through every interleaving of a few host scripts: a view
// re-attached after another was created, a view created only to ask its size, a view closed
// without withdrawing its frame, and both close orders.
// Run under AddressSanitizer, a read of freed memory ends the test; afterwards no handler stays
// registered and every frame is back to the host's own reference.
TEST (ViewLifetime, AnyOrderOfViewCallsAcrossTwoViewsIsSafe)
{
    ASSERT_FALSE (modules().empty());

    const std::vector<Op> reattached { Op::create, Op::attach, Op::remove, Op::attach, Op::unframe, Op::remove, Op::release };
    const std::vector<std::vector<Op>> others {
        { Op::create, Op::release },                                               // asked its size only
        { Op::create, Op::attach, Op::remove, Op::release },                       // frame kept until release
    };

    auto instances = activeInstances (firstBundle(), 1);
    AudioFeeder audio (pointers (instances));
    auto& controller = *instances[0]->controller();
    int sequences = 0;

    for (const auto& other : others)
    {
        std::vector<std::pair<int, Op>> prefix;

        interleavings (reattached, other, 0, 0, prefix, [&] (const std::vector<std::pair<int, Op>>& steps)
        {
            if (testing::Test::HasFailure())
                return;

            std::string trace;
            for (auto& [v, op] : steps)
                trace += std::string (v == 0 ? "A." : "B.") + name (op) + " ";
            SCOPED_TRACE (trace);

            ScriptedView views[2];
            views[1].slot = 1;
            std::vector<uint32> referencesAtRelease[2];

            for (auto& [v, op] : steps)
            {
                auto& view = views[v];

                if (op == Op::release && view.frame != nullptr)
                    referencesAtRelease[v].push_back (view.frame->references());

                view.apply (op, controller);
                RunLoop::pump (2);

                if (op == Op::release)
                    view.free();
            }

            for (auto& refs : referencesAtRelease)
                for (auto r : refs)
                    EXPECT_EQ (r, 1u) << "frame references at release";

            EXPECT_EQ (RunLoop::handlersInAllLoops(), 0);
            ++sequences;
        });
    }

    EXPECT_GT (sequences, 0);
}
