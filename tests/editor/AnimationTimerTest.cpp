// The animation timer: its laws, what it takes from the motion record, and what it repaints.
#include "EditorRig.h"
#include "editor/AnimationLaws.h"
#include "editor/CanvasTables.h"

#include <gtest/gtest.h>

#include <algorithm>

using A = CorlaEditorTestAccess;
using R = juce::Rectangle<int>;

namespace
{
    constexpr double frameMs = 1000.0 / 60.0;

    /** An editor on a motion record and meter of the test's own, driven by a clock of its own. */
    struct TimerRig
    {
        explicit TimerRig (int edition)
            : processor (edition),
              editor (processor, processor.getParameterTree(), meter, motion, edition)
        {
            // Aligns the editor's last tick with the rig's clock, so the first tick measures one
            // frame and not the distance to some unrelated time.
            A::lastTickMs (editor) = now;
            repaints = RepaintRecorder::attach (editor);
        }

        void tick (double stepMs = frameMs, bool showing = true)
        {
            now += stepMs;
            editor.timerTick (now, showing);
        }

        // Fills the record first and bumps the sequence last, with release order, because the
        // editor takes a changed sequence as the sign of a new publication. The defaults mean no
        // host phase (-1) and no tempo (0). Scope samples and writeCount are not touched here, so
        // a test that needs them sets them before calling this.
        void publish (float level, float low = 0.0f, float mid = 0.0f, float high = 0.0f, float phase = -1.0f, float bpm = 0.0f)
        {
            motion.level = level;
            motion.lowRms = low;
            motion.midRms = mid;
            motion.highRms = high;
            motion.beatPhase = phase;
            motion.tempoBpm = bpm;
            motion.sequence.fetch_add (1, std::memory_order_release);
        }

        // Looks for exactly this rectangle among the recorded ones; a larger repaint that merely
        // covers the area does not count.
        bool repainted (R area) const { return std::find (repaints->begin(), repaints->end(), area) != repaints->end(); }
        juce::RangedAudioParameter& parameter (const char* id) { return *processor.getParameterTree().getParameter (id); }
        CorlaEditor::Dial& dial (size_t d) { return A::dials (editor)[d]; }

        // Declaration order matters: the editor is constructed from the processor, motion and
        // meter, so they must come before it, and they are then destroyed after it.
        Tessalorine processor;
        CorlaMotion motion;
        std::atomic<float> meter { 0.0f };
        CorlaEditor editor;
        double now = 100000.0;
        std::shared_ptr<RepaintRecorder::Areas> repaints;
    };
}

TEST (AnimationLaws, StepFactorsSnapAndBeatRates)
{
    using namespace corlaAnimation;
    const auto dt = 1.0f / 60.0f;
    // The expected factors fit 1 - exp(-dt / tau): a tau of 35 ms gives 1 - exp(-0.476) = 0.379
    // for one 60 Hz frame.
    EXPECT_NEAR (stepFactor (dt, tauFast), 0.379f, 0.001f);
    EXPECT_NEAR (stepFactor (dt, tauMedium), 0.310f, 0.001f);
    EXPECT_NEAR (stepFactor (dt, tauSlow), 0.199f, 0.001f);

    // Close to its target the value snaps onto it exactly, and the next call returns false because
    // nothing moved. That return value is what lets an animation come to rest and stop repainting.
    auto v = 0.999f;
    EXPECT_TRUE (smoothTowards (v, 1.0f, stepFactor (dt, tauFast)));
    EXPECT_EQ (v, 1.0f);
    EXPECT_FALSE (smoothTowards (v, 1.0f, 0.5f));
    // The optional fourth argument is the factor for falling: the rise from 0 uses 0.3, then the
    // fall takes 0.1 of 0.3 away and leaves 0.27.
    auto w = 0.0f;
    EXPECT_TRUE (smoothTowards (w, 1.0f, 0.3f, 0.1f));
    EXPECT_FLOAT_EQ (w, 0.3f);
    EXPECT_TRUE (smoothTowards (w, 0.0f, 0.3f, 0.1f));
    EXPECT_FLOAT_EQ (w, 0.27f);

    // The rate is bpm / 60 held between 0.25 and 5: 30 gives 0.5, while 6 would give 0.1 and is
    // raised, and 600 would give 10 and is lowered. A tempo of zero or below falls back to 0.9.
    const std::pair<float, float> rates[] { { 0.0f, 0.9f }, { -10.0f, 0.9f }, { 30.0f, 0.5f }, { 6.0f, 0.25f },
                                            { 120.0f, 2.0f }, { 600.0f, 5.0f } };
    for (auto [bpm, rate] : rates)
        EXPECT_FLOAT_EQ (beatRate (bpm), rate) << bpm;
}

TEST (AnimationLaws, CardRepaintWindows)
{
    // Phases before and after a step, in seconds of the card's cycle. A step needs a repaint if it
    // touches a flip at all, even when both ends lie at rest on either side of it.
    struct Case { float p0, p1; bool repaint; };
    const Case cases[] {
        { 19.99f, 20.01f, true },   // the first flip starts
        { 20.63f, 20.65f, true },   // ... and ends
        { 10.00f, 10.02f, false },  // face at rest
        { 22.00f, 22.02f, false },  // back at rest
        { 19.9f, 20.7f, true },     // a jump across the first flip
        { 20.7f, 19.9f, true },
        { 24.77f, 0.01f, true },    // the wrap, inside the second flip
        { 24.13f, 24.15f, true },   // the second flip starts
    };

    for (const auto& c : cases)
        EXPECT_EQ (corlaAnimation::cardNeedsRepaint (c.p0, c.p1), c.repaint) << c.p0 << " -> " << c.p1;
}

TEST (AnimationLaws, MeterStepAndDeadBand)
{
    auto shown = 0.0f;
    EXPECT_TRUE (corlaAnimation::stepMeter (shown, 0.5f, 1.0f / 60.0f));
    EXPECT_NEAR (shown, 0.292f, 0.001f);

    // The target lies within the dead band of the shown value, so no step is taken. The shown
    // value must stay exactly 0 and not creep up over many ticks.
    auto quiet = 0.0f;
    for (int i = 0; i < 100; ++i)
        EXPECT_FALSE (corlaAnimation::stepMeter (quiet, 0.001f, 1.0f / 60.0f));
    EXPECT_EQ (quiet, 0.0f);

    // Falling uses the slower constant.
    auto falling = 0.5f;
    EXPECT_TRUE (corlaAnimation::stepMeter (falling, 0.0f, 1.0f / 60.0f));
    EXPECT_NEAR (falling, 0.5f * std::exp (-(1.0f / 60.0f) / 0.105f), 1e-5f);
}

// Ten ticks are about 167 ms, well before the first card flip or badge flash, so every recorded
// rectangle is a failure. Each one is reported separately to show which area moved.
TEST (AnimationTimer, AtRestNothingMovesAndNothingRepaints)
{
    for (auto edition : { -1, 0, 1, 2, 3, 4 })
    {
        SCOPED_TRACE (edition);
        TimerRig rig (edition);
        for (int i = 0; i < 10; ++i)
            rig.tick();

        EXPECT_TRUE (rig.motion.active.load());
        EXPECT_EQ (A::level (rig.editor), 0.0f);
        EXPECT_EQ (A::highGlow (rig.editor), 0.0f);
        EXPECT_EQ (A::midKick (rig.editor), 0.0f);
        for (auto& r : *rig.repaints)
            ADD_FAILURE() << "repainted " << r.toString();
    }
}

// A hidden tick leaves the publication pending, so the next visible tick still picks it up. The
// time must advance all the same, or that tick would measure the whole hidden stretch as its step.
TEST (AnimationTimer, HiddenTicksOnlyWriteTheFlagAndTheTime)
{
    TimerRig rig (-1);
    rig.publish (0.5f);
    rig.tick (frameMs, false);

    EXPECT_FALSE (rig.motion.active.load());
    EXPECT_EQ (A::lastTickMs (rig.editor), rig.now);
    EXPECT_EQ (A::lastSequence (rig.editor), 0u);
    EXPECT_EQ (A::level (rig.editor), 0.0f);

    rig.tick();
    EXPECT_TRUE (rig.motion.active.load());
    EXPECT_EQ (A::lastSequence (rig.editor), 1u);
    EXPECT_GT (A::level (rig.editor), 0.0f);
}

TEST (AnimationTimer, ScopeHistoryIsCopiedOldestFirst)
{
    for (auto edition : { -1, 3 })
    {
        for (const std::uint32_t writeCount : { 100u, 300u })
        {
            SCOPED_TRACE (juce::String (edition) + " " + juce::String (writeCount));
            TimerRig rig (edition);
            // Each slot holds its index plus one, so a copied value tells which slot it came from.
            for (int i = 0; i < 256; ++i)
                rig.motion.scope[(size_t) i] = (float) (i + 1);
            rig.motion.writeCount = writeCount;
            rig.publish (0.1f);
            rig.tick();

            const auto& history = A::history (rig.editor);
            // With 100 samples written, the history is aligned to its newest end: 156 zeros, then
            // 1 to 100. The slots above 99 hold values here but were never counted as written, so
            // they must not show up. With 300 written the ring has wrapped: the oldest sample sits
            // in slot 300 % 256 = 44 and reads 45, and the newest, in slot 43, reads 44.
            if (writeCount == 100)
            {
                for (int i = 0; i < 156; ++i)
                    ASSERT_EQ (history[i], 0.0f) << i;
                for (int i = 156; i < 256; ++i)
                    ASSERT_EQ (history[i], (float) (i - 156 + 1)) << i;
            }
            else
            {
                for (int i = 0; i < 256; ++i)
                    ASSERT_EQ (history[i], (float) ((300 + i) % 256 + 1)) << i;
            }
        }
    }

    // Other single editions show no trace and leave the history alone.
    TimerRig body (0);
    body.motion.scope[0] = 1.0f;
    body.motion.writeCount = 1;
    body.publish (0.1f);
    body.tick();
    for (auto v : A::history (body.editor))
        ASSERT_EQ (v, 0.0f);
}

TEST (AnimationTimer, StaleMotionReadsAsSilence)
{
    TimerRig rig (3);
    rig.publish (0.5f);
    rig.tick();
    const auto risen = A::level (rig.editor);
    EXPECT_GT (risen, 0.0f);
    EXPECT_TRUE (rig.repainted (A::sceneAreas (rig.editor)[3]));

    // Within 125 ms of the publication the level keeps rising toward its target of 1 ...
    for (int i = 0; i < 6; ++i)
        rig.tick();
    const auto peak = A::level (rig.editor);
    EXPECT_GT (peak, risen);

    // ... after it, the band inputs read 0 and the level falls.
    rig.tick();
    rig.tick();
    EXPECT_LT (A::level (rig.editor), peak);
}

TEST (AnimationTimer, LevelLawAndTransient)
{
    struct Case { float input; float target; };
    // The target is 1.75 * sqrt(input - 0.0006), held between 0 and 1: 0.33 would give 1.004 and
    // stops at 1, while 0.05 gives about 0.389.
    const Case cases[] { { 0.0006f, 0.0f }, { 0.0f, 0.0f }, { 0.33f, 1.0f }, { 0.05f, 1.75f * std::sqrt (0.05f - 0.0006f) } };

    for (const auto& c : cases)
    {
        TimerRig rig (-1);
        for (int i = 0; i < 30; ++i)
        {
            // Publishing before every tick keeps the input from going stale during the 500 ms of
            // settling.
            rig.publish (c.input);
            rig.tick();
        }
        EXPECT_NEAR (A::level (rig.editor), c.target, 0.05f * juce::jmax (c.target, 0.01f)) << c.input;
        if (c.target > 0.0f)
        {
            EXPECT_GT (A::transient (rig.editor), 0.0f);
        }
    }
}

TEST (AnimationTimer, LongGapsAreClampedButTheCardFollowsWallTime)
{
    TimerRig rig (-1);
    rig.parameter ("ignite").setValueNotifyingHost (1.0f);
    A::dials (rig.editor)[6].setValue (1.0, juce::sendNotificationSync);
    rig.tick();
    rig.tick();   // the shown amount has started to rise
    const auto angle = A::sphereAngle (rig.editor);
    const auto card = A::cardPhase (rig.editor);
    const auto v = A::dials (rig.editor)[6].shownValue;

    // The sphere's step is capped at 0.05 s, so it turns by 0.05 * 0.24 = 0.012 where the full 200
    // ms would give 0.048. The card phase takes the whole 0.2 s.
    rig.tick (200.0);
    ASSERT_GT (v, 0.001f);
    EXPECT_NEAR (A::sphereAngle (rig.editor) - angle, 0.05f * 0.24f, 1e-5f);
    EXPECT_NEAR (A::cardPhase (rig.editor) - card, 0.2f, 1e-4f);
}

TEST (AnimationTimer, BeatClockTakesTheHostPhaseOrRunsFree)
{
    TimerRig rig (-1);
    rig.publish (0.0f, 0.0f, 0.0f, 0.0f, 0.3f, 120.0f);
    rig.tick();
    EXPECT_FLOAT_EQ (A::beatPhase (rig.editor), 0.3f);

    // Without a new phase the clock runs at the tempo's rate (2 beats per second).
    rig.tick();
    EXPECT_NEAR (A::beatPhase (rig.editor), 0.3f + 2.0f / 60.0f, 1e-5f);

    // A phase of -1 (host stopped) leaves it free-running; no tempo gives 0.9 beats per second.
    rig.publish (0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f);
    const auto before = A::beatPhase (rig.editor);
    rig.tick();
    EXPECT_NEAR (A::beatPhase (rig.editor), before + 0.9f / 60.0f, 1e-5f);
}

TEST (AnimationTimer, ClipFlagLightsTheLampForItsHold)
{
    TimerRig rig (-1);
    rig.motion.inputClip = true;
    rig.tick();
    // The tick consumes the flag as it reads it, so one clip starts one hold.
    EXPECT_FALSE (rig.motion.inputClip.load());
    EXPECT_NEAR (A::clipGlow (rig.editor), corlaAnimation::stepFactor (1.0f / 60.0f, 0.035f), 1e-4f);
    EXPECT_TRUE (rig.repainted (rig.editor.at (corlaCanvas::clipLedBox)));

    for (int i = 0; i < 9; ++i)   // 166 ms: still inside the 180 ms hold
        rig.tick();
    const auto held = A::clipGlow (rig.editor);
    EXPECT_GT (held, 0.9f);

    // These ticks end 200 ms after the flag was taken, past the hold, so the glow has begun to
    // fall.
    for (int i = 0; i < 3; ++i)
        rig.tick();
    EXPECT_LT (A::clipGlow (rig.editor), held);
}

TEST (AnimationTimer, ReductionMeterStepsAndRepaintsItsArea)
{
    TimerRig rig (-1);
    rig.meter = 0.5f;
    rig.tick();
    EXPECT_NEAR (A::meterShown (rig.editor), 0.292f, 0.001f);
    EXPECT_TRUE (rig.repainted (A::meterArea (rig.editor)));

    TimerRig quiet (-1);
    quiet.meter = 0.001f;
    for (int i = 0; i < 30; ++i)
        quiet.tick();
    EXPECT_EQ (A::meterShown (quiet.editor), 0.0f);
    EXPECT_FALSE (quiet.repainted (A::meterArea (quiet.editor)));
}

TEST (AnimationTimer, SwitchingASectionOffFadesAndRepaintsItsColumn)
{
    TimerRig rig (-1);
    rig.parameter ("tape_enabled").setValueNotifyingHost (0.0f);
    const auto column = rig.editor.at (corlaCanvas::columnRegion (1));

    int ticks = 0;
    // Clearing the record on each pass makes every tick prove its own repaint, including the last
    // one, which lands on 0. The limit of 100 keeps a fade that never ends from hanging the test.
    while (A::dials (rig.editor)[3].switchShown > 0.0f && ticks < 100)
    {
        rig.repaints->clear();
        rig.tick();
        ++ticks;
        EXPECT_TRUE (rig.repainted (column)) << ticks;
    }

    EXPECT_EQ (A::dials (rig.editor)[3].switchShown, 0.0f);
    // At 75 ms about 0.108 is left after 10 ticks and 0.0001 after 40, so the snap to 0 has to
    // fall in between. The lower bound also fails if the loop never ran.
    EXPECT_GT (ticks, 10);   // a 75 ms fade at 60 Hz
    EXPECT_LT (ticks, 40);

    rig.repaints->clear();
    rig.tick();
    EXPECT_FALSE (rig.repainted (column));
}

TEST (AnimationTimer, SheenAndDensityTurnOnlyWhileOnWithAnAmount)
{
    TimerRig rig (-1);
    rig.tick();
    EXPECT_EQ (A::sunFrame (rig.editor), 0.0f);

    A::dials (rig.editor)[4].setValue (0.5, juce::sendNotificationSync);
    A::dials (rig.editor)[6].setValue (0.5, juce::sendNotificationSync);
    rig.tick();
    rig.repaints->clear();
    rig.tick();
    EXPECT_GT (A::sunFrame (rig.editor), 0.0f);
    EXPECT_GT (A::sphereAngle (rig.editor), 0.0f);
    EXPECT_TRUE (rig.repainted (A::sceneAreas (rig.editor)[2]));
    EXPECT_TRUE (rig.repainted (A::sceneAreas (rig.editor)[4]));
    // Three ticks have run, but only the two after the amounts were set move the phase from its
    // start at -0.45.
    EXPECT_FLOAT_EQ (A::spotPhase (rig.editor), -0.45f + 2.0f * 0.22f / 60.0f);
}

TEST (AnimationTimer, LimiterSwitchFadesThePanel)
{
    TimerRig rig (-1);
    rig.parameter ("limiter_enabled").setValueNotifyingHost (1.0f);
    rig.tick();

    const auto on = A::limiterSwitch (rig.editor).onAmount;
    EXPECT_NEAR (on, corlaAnimation::stepFactor (1.0f / 60.0f, 0.075f), 1e-4f);
    // Compared exactly, because the look must carry the switch's own amount within the same tick.
    EXPECT_EQ (A::look (rig.editor).limiterOn, on);
    EXPECT_TRUE (rig.repainted (A::limiterArea (rig.editor)));
}

TEST (AnimationTimer, FirstBadgeFlashComesAfterThreeSeconds)
{
    TimerRig rig (-1);
    // Time zero is the moment of the first tick, not of the rig's construction.
    const auto start = rig.now + frameMs;
    float firstFlashAt = -1.0f;

    while (rig.now - start < 6000.0)
    {
        rig.tick();
        if (A::badgeFlash (rig.editor) > 0.0f && firstFlashAt < 0.0f)
            firstFlashAt = (float) (rig.now - start);
    }

    // Without any flash firstFlashAt stays at -1 and fails here. Both bounds allow two frames of
    // slack, since a flash is only noticed on a tick.
    EXPECT_GE (firstFlashAt, 3300.0f - 2 * (float) frameMs);
    EXPECT_LE (firstFlashAt, 5600.0f + 2 * (float) frameMs);
    EXPECT_TRUE (rig.repainted (rig.editor.at (corlaCanvas::badgeBox)));
}

TEST (AnimationTimer, DialsFollowTheirParametersAndRepaintTheirBounds)
{
    TimerRig rig (2);
    auto& sheen = A::dials (rig.editor)[4];
    sheen.setValue (1.0, juce::sendNotificationSync);
    // Drops whatever setValue repainted by itself, so the checks below see only the tick's own
    // areas.
    rig.repaints->clear();
    rig.tick();

    EXPECT_GT (sheen.shownProportion, 0.0f);
    EXPECT_LT (sheen.shownProportion, 1.0f);
    EXPECT_TRUE (rig.repainted (sheen.getBounds()));
    EXPECT_TRUE (rig.repainted (A::sceneAreas (rig.editor)[2]));

    for (int i = 0; i < 60; ++i)
        rig.tick();
    // After a second of easing, the exact comparison relies on the snap; easing alone would only
    // approach 1.
    EXPECT_EQ (sheen.shownProportion, 1.0f);
    EXPECT_EQ (sheen.shownValue, 1.0f);
}
