// The editor view's window when the host hands it sizes and content scale factors beyond what the
// editor allows: the plug-in's X window keeps a size within the editor's limits (and so its memory
// stays bounded), and going back to factor 1 gives back the same window and the same picture.
#include "ViewHost.h"

#include <gtest/gtest.h>

#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
 #pragma GCC diagnostic ignored "-Wshadow"
 #pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

using namespace Steinberg;
using namespace viewhost;

namespace
{
    /** The size of the plug-in's window inside the host's parent window, or 0 x 0 when it has none. */
    std::pair<int, int> embeddedWindowSize (const ParentWindow& parent)
    {
        auto* display = static_cast<Display*> (X::display());
        XSync (display, False);

        Window root = 0, parentOfWindow = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        std::pair<int, int> size { 0, 0 };

        if (XQueryTree (display, parent.id(), &root, &parentOfWindow, &list, &count) != 0 && count > 0)
        {
            XWindowAttributes attributes {};

            if (XGetWindowAttributes (display, list[0], &attributes) != 0)
                size = { attributes.width, attributes.height };
        }

        if (list != nullptr)
            XFree (list);

        return size;
    }

    /** Serves the loops until the editor's window has the given size (or about two seconds passed). */
    std::pair<int, int> settledSize (const ParentWindow& parent, std::pair<int, int> expected)
    {
        auto size = embeddedWindowSize (parent);

        for (int round = 0; round < 20 && size != expected; ++round)
        {
            RunLoop::pump (100);
            size = embeddedWindowSize (parent);
        }

        RunLoop::pump (100);
        return embeddedWindowSize (parent);
    }

    std::pair<int, int> viewSize (IPlugView& view)
    {
        ViewRect rect {};
        EXPECT_EQ (view.getSize (&rect), kResultTrue);
        return { rect.right - rect.left, rect.bottom - rect.top };
    }

    /** The parent window's picture once two in a row, 100 ms apart, are the same (the editor has
        finished painting), or the last one after about two seconds. */
    std::vector<std::uint32_t> settledPicture (const ParentWindow& parent)
    {
        auto picture = parent.picture();

        for (int round = 0; round < 20; ++round)
        {
            RunLoop::pump (100);
            auto next = parent.picture();

            if (next == picture)
                break;

            picture = std::move (next);
        }

        return picture;
    }

    struct WindowLimits
    {
        int width, height, maxWidth, maxHeight;
        bool stillWithoutAudio;   // false: the face moves on a clock of its own (the full edition's card)
    };

    /** The bundles are given Attack first, then the full edition. */
    const WindowLimits editionLimits[] { { 330, 440, 660, 880, true }, { 1200, 400, 1920, 640, false } };

    bool within (std::pair<int, int> size, std::pair<double, double> expected, double tolerance)
    {
        return std::abs (size.first - expected.first) <= tolerance && std::abs (size.second - expected.second) <= tolerance;
    }
}

// An attached editor is handed huge and empty sizes, then content scale factors out of range and
// back to 1, with the host's frame resizing its window and answering with onSize. The editor's
// window never exceeds the editor's largest size at the factor in use, resident memory stays near
// what that size needs, and at factor 1 again the window and its picture are what they were.
TEST (ViewWindowSize, StaysWithinTheEditorsLimitsAndComesBackTheSame)
{
    for (size_t m = 0; m < modules().size() && m < std::size (editionLimits); ++m)
    {
        const auto& limits = editionLimits[m];
        SCOPED_TRACE ("bundle " + std::to_string (m));

        rawvst3::Instance plugin (*modules()[m]);
        ASSERT_EQ (plugin.error(), "");

        auto open = openView (*plugin.controller(), 0, nullptr);
        ASSERT_NE (open.view, nullptr);
        ASSERT_EQ (open.attachResult, kResultTrue);

        void* scaling = nullptr;
        ASSERT_EQ (open.view->queryInterface (IPlugViewContentScaleSupport_iid, &scaling), kResultOk);
        auto* scale = static_cast<IPlugViewContentScaleSupport*> (scaling);

        const std::pair<int, int> usual { limits.width, limits.height };
        const std::pair<int, int> largest { limits.maxWidth, limits.maxHeight };
        ASSERT_EQ (settledSize (*open.parent, usual), usual);
        const auto picture = settledPicture (*open.parent);
        ASSERT_FALSE (picture.empty());

        ViewRect maximal { 0, 0, limits.maxWidth, limits.maxHeight };
        ASSERT_EQ (open.view->onSize (&maximal), kResultTrue);
        EXPECT_EQ (settledSize (*open.parent, largest), largest);
        const auto residentAtLargest = rawvst3::residentBytes();

        constexpr auto intMax = std::numeric_limits<int32>::max();
        const ViewRect requests[] { { 0, 0, 7680, 4320 }, { 0, 0, 65536, 65536 }, { 0, 0, intMax, intMax },
                                    { 0, 0, 0, 0 }, { 0, 0, -640, -480 } };

        for (auto request : requests)
        {
            SCOPED_TRACE ("onSize " + std::to_string (request.right) + " x " + std::to_string (request.bottom));
            ASSERT_EQ (open.view->onSize (&request), kResultTrue);
            const auto reported = viewSize (*open.view);
            const auto [w, h] = settledSize (*open.parent, reported);
            EXPECT_EQ (std::make_pair (w, h), reported) << "the window is not the size the view reports";
            EXPECT_GE (w, 1);
            EXPECT_GE (h, 1);
            EXPECT_LE (w, limits.maxWidth);
            EXPECT_LE (h, limits.maxHeight);
           #if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
            EXPECT_LT (rawvst3::residentBytes() - residentAtLargest, 48ll << 20) << "resident memory grew beyond the largest editor's";
           #endif
        }

        ViewRect back { 0, 0, limits.width, limits.height };
        ASSERT_EQ (open.view->onSize (&back), kResultTrue);
        ASSERT_EQ (settledSize (*open.parent, usual), usual);

        // The factor each request comes to (a factor that is not a finite positive number is
        // refused; others are limited to 0.25 to 8); the window is the editor's size times it.
        const auto nan = std::numeric_limits<float>::quiet_NaN();
        const std::pair<float, double> factors[] { { 2.0f, 2.0 }, { nan, 2.0 }, { 1.0e-6f, 0.25 }, { 1.3f, 1.3 },
                                                   { 1.0e6f, 8.0 }, { 1.0f, 1.0 } };

        for (const auto& [factor, applied] : factors)
        {
            SCOPED_TRACE ("factor " + std::to_string (factor));
            scale->setContentScaleFactor (factor);
            const std::pair<double, double> expected { limits.width * applied, limits.height * applied };
            const auto reported = viewSize (*open.view);
            const auto size = settledSize (*open.parent, reported);
            EXPECT_EQ (size, reported) << "the window is not the size the view reports";
            EXPECT_TRUE (within (size, expected, 1.0)) << size.first << " x " << size.second;
        }

        EXPECT_EQ (embeddedWindowSize (*open.parent), usual);
        EXPECT_EQ (open.parent->size(), usual);

        if (limits.stillWithoutAudio)
            EXPECT_TRUE (settledPicture (*open.parent) == picture) << "the picture at factor 1 changed";

        scale->release();
        closeView (open, CloseOrder::removedFirst);
    }
}
