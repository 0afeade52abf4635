// The editor view's size and content scale through the built bundles' IPlugView, as a host drives
// them: sizes from the host far outside the editor's limits, content scale factors a screen cannot
// have, and scale factors changed back and forth. The view is created but never attached: sizing
// and scaling need no window.

#include "RawHostFixture.h"

#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
 #pragma GCC diagnostic ignored "-Wshadow"
 #pragma GCC diagnostic ignored "-Wunused-parameter"
 #pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
#endif
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <unistd.h>

using namespace Steinberg;

namespace
{
    /** An edition's editor as the product defines it: default size, resize limits and aspect ratio. */
    struct Edition
    {
        const char* name;
        const char* bundle;
        int width, height;
        int minWidth, minHeight, maxWidth, maxHeight;
        double aspect;
    };

    const Edition attack { "Attack", bundles::Attack, 330, 440, 240, 320, 660, 880, 0.75 };
    const Edition full { "Full", bundles::CorlaMaster, 1200, 400, 820, 273, 1920, 640, 3.0 };

    constexpr int32 intMax = std::numeric_limits<int32>::max();
    constexpr int32 intMin = std::numeric_limits<int32>::min();

    /** X11 window sides are 16-bit. */
    constexpr int largestWindowSide = 32767;

    int width (const ViewRect& r)  { return r.right - r.left; }
    int height (const ViewRect& r) { return r.bottom - r.top; }

    std::string describe (const ViewRect& r)
    {
        return "(" + std::to_string (r.left) + ", " + std::to_string (r.top) + ", "
             + std::to_string (r.right) + ", " + std::to_string (r.bottom) + ")";
    }

    /** A host frame that answers resizeView as hosts do: it resizes its window (here: nothing) and
        hands the view the new size with onSize. */
    class ResizingFrame final : public IPlugFrame
    {
    public:
        tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
        {
            if (std::memcmp (iid, FUnknown_iid, sizeof (TUID)) == 0 || std::memcmp (iid, IPlugFrame_iid, sizeof (TUID)) == 0)
            {
                *obj = this;
                return kResultOk;
            }

            *obj = nullptr;
            return kNoInterface;
        }

        uint32 PLUGIN_API addRef() override  { return 1; }
        uint32 PLUGIN_API release() override { return 1; }

        tresult PLUGIN_API resizeView (IPlugView* view, ViewRect* newSize) override
        {
            ++resizes;
            return view->onSize (newSize);
        }

        int resizes = 0;
    };

    /** An instance and its editor view, created but never attached. */
    struct OpenView
    {
        explicit OpenView (rawvst3::Module& module) : plugin (module)
        {
            EXPECT_EQ (plugin.error(), "");
            view = plugin.controller()->createView (Vst::ViewType::kEditor);
            EXPECT_NE (view, nullptr);

            if (view != nullptr)
            {
                void* scaling = nullptr;
                EXPECT_EQ (view->queryInterface (IPlugViewContentScaleSupport_iid, &scaling), kResultOk);
                scale = static_cast<IPlugViewContentScaleSupport*> (scaling);
            }
        }

        ~OpenView()
        {
            if (view != nullptr)
                view->setFrame (nullptr);

            if (scale != nullptr)
                scale->release();

            if (view != nullptr)
                view->release();
        }

        ViewRect size() const
        {
            ViewRect r;
            EXPECT_EQ (view->getSize (&r), kResultTrue);
            return r;
        }

        rawvst3::Instance plugin;
        IPlugView* view = nullptr;
        IPlugViewContentScaleSupport* scale = nullptr;
    };

    /** Checks that the editor's size at this content scale (host pixels divided by the scale) is
        within the edition's limits and keeps its aspect ratio, to a pixel of rounding. */
    void expectWithinLimits (const Edition& edition, const ViewRect& hostSize, double contentScale)
    {
        const auto w = width (hostSize), h = height (hostSize);
        const auto slack = 1.0 + 1.0 / contentScale;
        const auto ew = w / contentScale, eh = h / contentScale;

        EXPECT_GE (ew, edition.minWidth - slack) << w << " x " << h;
        EXPECT_LE (ew, edition.maxWidth + slack) << w << " x " << h;
        EXPECT_GE (eh, edition.minHeight - slack) << w << " x " << h;
        EXPECT_LE (eh, edition.maxHeight + slack) << w << " x " << h;
        EXPECT_NEAR (ew, eh * edition.aspect, slack * (1.0 + edition.aspect)) << w << " x " << h;
    }

    //==============================================================================
    struct SizeCase
    {
        const char* name;
        ViewRect rect;
    };

    const SizeCase sizeCases[] {
        { "Empty",          { 0, 0, 0, 0 } },
        { "OnePixel",       { 0, 0, 1, 1 } },
        { "Negative",       { 0, 0, -500, -300 } },
        { "Inverted",       { 700, 900, 100, 200 } },
        { "Square",         { 10, 20, 510, 520 } },
        { "UHD4K",          { 0, 0, 3840, 2160 } },
        { "UHD8K",          { 0, 0, 7680, 4320 } },
        { "Side16384",      { 0, 0, 16384, 16384 } },
        { "Side65536",      { 0, 0, 65536, 65536 } },
        { "IntMaxWide",     { 0, 0, intMax, 440 } },
        { "IntMax",         { 0, 0, intMax, intMax } },
        { "IntMinToIntMax", { intMin, intMin, intMax, intMax } },
        { "NearIntMax",     { intMax - 100, intMax - 100, intMax, intMax } },
    };

    using SizeParam = std::tuple<const Edition*, SizeCase>;

    class ViewSizeFromHost : public ::testing::TestWithParam<SizeParam> {};
}

// Whatever rectangle the host passes to onSize, the view takes a size within the editor's limits
// and aspect ratio, reports it with getSize, and checkSizeConstraint proposes that same size for
// the rectangle. Memory stays within what the editor's largest size needs.
TEST_P (ViewSizeFromHost, TakesOnlySizesWithinTheEditorsLimits)
{
    const auto& edition = *std::get<0> (GetParam());
    const auto& request = std::get<1> (GetParam());
    RAW_MODULE_OR_SKIP (module, edition.bundle);

    OpenView open (*module);
    ASSERT_NE (open.view, nullptr);
    EXPECT_EQ (open.view->canResize(), kResultTrue);

    const auto initial = open.size();
    EXPECT_EQ (width (initial), edition.width);
    EXPECT_EQ (height (initial), edition.height);

    // The largest size the editor allows, as a reference for memory.
    ViewRect largest { 0, 0, edition.maxWidth, edition.maxHeight };
    ASSERT_EQ (open.view->onSize (&largest), kResultTrue);
    const auto residentAtLargest = rawvst3::residentBytes();

    auto requested = request.rect;
    ASSERT_EQ (open.view->onSize (&requested), kResultTrue) << describe (request.rect);

    const auto taken = open.size();
    SCOPED_TRACE ("requested " + describe (request.rect) + ", took " + describe (taken));
    expectWithinLimits (edition, taken, 1.0);

    auto proposed = request.rect;
    ASSERT_EQ (open.view->checkSizeConstraint (&proposed), kResultTrue);
    EXPECT_EQ (width (proposed), width (taken)) << "proposed " << describe (proposed);
    EXPECT_EQ (height (proposed), height (taken)) << "proposed " << describe (proposed);
    EXPECT_LE (proposed.left, proposed.right);
    EXPECT_LE (proposed.top, proposed.bottom);

   #if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
    // The sanitizers keep freed memory in quarantine, so resident memory says nothing there.
    EXPECT_LT (rawvst3::residentBytes() - residentAtLargest, 48ll << 20) << "resident memory grew beyond the largest editor's";
   #else
    (void) residentAtLargest;
   #endif

    // The view still takes an ordinary size afterwards.
    ViewRect usual { 0, 0, edition.width, edition.height };
    ASSERT_EQ (open.view->onSize (&usual), kResultTrue);
    const auto back = open.size();
    EXPECT_EQ (width (back), edition.width);
    EXPECT_EQ (height (back), edition.height);
}

INSTANTIATE_TEST_SUITE_P (Editions, ViewSizeFromHost,
                          ::testing::Combine (::testing::Values (&attack, &full), ::testing::ValuesIn (sizeCases)),
                          [] (const ::testing::TestParamInfo<SizeParam>& info)
                          {
                              return std::string (std::get<0> (info.param)->name) + "_" + std::get<1> (info.param).name;
                          });

//==============================================================================
namespace
{
    class ViewScale : public ::testing::TestWithParam<const Edition*> {};

    std::string editionName (const ::testing::TestParamInfo<const Edition*>& info) { return info.param->name; }
}

// Content scale factors a host may send, in this order and then back to 1: a factor that is not a
// finite positive number is refused and changes nothing; the others are limited to 0.25 to 8. The
// view's size is the editor's size times the factor, a size an X window can have, and the editor
// itself stays within its limits. The host's frame answers every resize with onSize, as hosts do.
TEST_P (ViewScale, TakesOnlyFactorsAScreenCanUse)
{
    const auto& edition = *GetParam();
    RAW_MODULE_OR_SKIP (module, edition.bundle);

    OpenView open (*module);
    ASSERT_NE (open.scale, nullptr);
    ResizingFrame frame;
    ASSERT_EQ (open.view->setFrame (&frame), kResultTrue);

    struct Step
    {
        float factor;
        bool taken;
        double effective;   // the factor the view applies
    };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const Step steps[] {
        { nan, false, 1.0 }, { inf, false, 1.0 }, { -inf, false, 1.0 }, { -1.0f, false, 1.0 }, { 0.0f, false, 1.0 },
        { 1.0e-6f, true, 0.25 }, { 0.25f, true, 0.25 }, { 1.0f, true, 1.0 }, { 2.0f, true, 2.0 },
        { nan, false, 2.0 }, { 0.0f, false, 2.0 },
        { 8.0f, true, 8.0 }, { 1.0e6f, true, 8.0 }, { 1.0f, true, 1.0 },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE ("factor " + std::to_string (step.factor));
        const auto before = open.size();
        const auto result = open.scale->setContentScaleFactor (step.factor);
        const auto after = open.size();

        EXPECT_EQ (result, step.taken ? kResultTrue : kResultFalse);

        if (! step.taken)
        {
            EXPECT_EQ (width (after), width (before));
            EXPECT_EQ (height (after), height (before));
        }

        EXPECT_GE (width (after), 1);
        EXPECT_GE (height (after), 1);
        EXPECT_LE (width (after), largestWindowSide);
        EXPECT_LE (height (after), largestWindowSide);
        EXPECT_NEAR (width (after), edition.width * step.effective, 1.0) << describe (after);
        EXPECT_NEAR (height (after), edition.height * step.effective, 1.0) << describe (after);
        expectWithinLimits (edition, after, step.effective);
    }

    const auto last = open.size();
    EXPECT_EQ (width (last), edition.width);
    EXPECT_EQ (height (last), edition.height);
    EXPECT_GT (frame.resizes, 0) << "the view never told the host its new size";

    // At a scale, the host's sizes are constrained in the editor's own units.
    ASSERT_EQ (open.scale->setContentScaleFactor (2.0f), kResultTrue);
    ViewRect huge { 0, 0, 65536, 65536 };
    ASSERT_EQ (open.view->onSize (&huge), kResultTrue);
    const auto largest = open.size();
    EXPECT_EQ (width (largest), 2 * edition.maxWidth) << describe (largest);
    EXPECT_EQ (height (largest), 2 * edition.maxHeight) << describe (largest);
}

// Changing the content scale back and forth and returning to a factor returns to the same size,
// with a host frame that answers each resize with onSize and with none.
TEST_P (ViewScale, ReturnsToTheSameSizeAfterRoundTrips)
{
    const auto& edition = *GetParam();
    RAW_MODULE_OR_SKIP (module, edition.bundle);

    for (const auto withFrame : { true, false })
    {
        SCOPED_TRACE (withFrame ? "with a frame" : "without a frame");
        OpenView open (*module);
        ASSERT_NE (open.scale, nullptr);
        ResizingFrame frame;

        if (withFrame)
            ASSERT_EQ (open.view->setFrame (&frame), kResultTrue);

        for (int trip = 0; trip < 60; ++trip)
        {
            const auto factor = 1.1f + 0.1f * (float) (trip % 20);   // 1.1 to 3.0
            ASSERT_EQ (open.scale->setContentScaleFactor (factor), kResultTrue);
            const auto scaled = open.size();
            EXPECT_NEAR (width (scaled), edition.width * factor, 1.0) << "at " << factor << ", trip " << trip;
            EXPECT_NEAR (height (scaled), edition.height * factor, 1.0) << "at " << factor << ", trip " << trip;

            ASSERT_EQ (open.scale->setContentScaleFactor (1.0f), kResultTrue);
        }

        const auto size = open.size();
        EXPECT_EQ (width (size), edition.width) << describe (size);
        EXPECT_EQ (height (size), edition.height) << describe (size);
    }
}

INSTANTIATE_TEST_SUITE_P (Editions, ViewScale, ::testing::Values (&attack, &full), editionName);
