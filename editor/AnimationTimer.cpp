/*
 * Each tick turns the elapsed time into clamped step factors kept in one TickInputs, then hands
 * that struct through the stages in a fixed order. The motion reading comes first because the
 * level stage and the beat clock work from its bands and flags. Dials step before scenes, which
 * read their smoothed switch and value together with the moved flags set earlier. The smoothed
 * state lives in the editor's members, so later stages and the paint code see what earlier ones
 * stored. A hidden editor withdraws its request for analysis and runs no stage.
 */
#include "CorlaEditor.h"

#include "AnimationLaws.h"
#include "CanvasTables.h"

#include <cmath>

// The 60 Hz animation timer: it tells the processor whether analysis is wanted, takes the newest
// motion publication and the reduction meter, advances the smoothed display state and repaints
// only the areas whose picture changed.

using namespace corlaAnimation;

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    // Level display: silence floor, curve gain.
    constexpr float levelFloor = 0.0006f;
    constexpr float levelCurveGain = 1.75f;

    // High band glow.
    constexpr float highFloor = 0.0015f;
    constexpr float highGain = 8.0f;

    // Mid-band kick: the mid band must stand out of the others and rise above its slow average.
    constexpr float kickMinimum = 0.025f;
    constexpr float kickOverLow = 0.85f;
    constexpr float kickOverHigh = 1.15f;
    constexpr float kickOverAverage = 1.55f;
    constexpr float kickGain = 10.0f;

    // Random badge flash schedule, in milliseconds.
    constexpr double firstFlashDelayMs = 3300.0, firstFlashSpreadMs = 2300.0;
    constexpr double nextFlashDelayMs = 6500.0, nextFlashSpreadMs = 9000.0;
    constexpr double flashHoldMs = 110.0;

    constexpr double clipHoldMs = 180.0;

    // Beat-weighted values.
    constexpr float tapeGlowBase = 0.14f;
    constexpr float bodyPulseBase = 0.28f;
    constexpr float lowFloor = 0.002f;
    constexpr float lowGain = 5.5f;
    constexpr float beatDecayRate = 8.0f;

    // Scenes.
    constexpr float sceneOnThreshold = 0.001f;
    constexpr float attackLevelThreshold = 0.003f;
    constexpr float sunFrames = 32.0f;
    constexpr float sunFrameRate = 2.5f, sunFrameAmountRate = 2.0f, sunFrameGlowRate = 2.0f;
    constexpr float sunTurnRate = 0.005f, sunTurnAmountRate = 0.017f;
    constexpr float spotTurnRate = 0.22f;
    constexpr float sphereTurnRate = 0.24f, sphereLevelRate = 1.15f, sphereBeatRate = 0.55f;
    constexpr float reelBaseSpeed = 3.5f, reelBeatSpeed = 3.0f;
    constexpr float reelTurnThreshold = 0.001f;

    constexpr size_t body = 0, tape = 1, sheen = 2, attack = 3, density = 4;
}

// Built afresh each tick, so the bands start at zero and the flags at false; a stage that leaves
// them alone thereby reports silence or no movement. The factors k35, k45 and k75 belong to the
// 35, 45 and 75 ms time constants.
struct CorlaEditor::TickInputs
{
    double now = 0.0;
    float dt = 0.0f;
    float k35 = 0.0f, k45 = 0.0f, k75 = 0.0f;
    float L = 0.0f, H = 0.0f, Lo = 0.0f, M = 0.0f;
    float rate = 0.0f;
    bool tookPublication = false;
    bool tookBeatPhase = false;
    bool levelMoved = false;
    bool bodyPulseMoved = false;
    bool tapeGlowMoved = false;
};

void CorlaEditor::timerCallback()
{
    timerTick (juce::Time::getMillisecondCounterHiRes(), isShowing());
}

void CorlaEditor::timerTick (double nowMs, bool showing)
{
    const auto elapsed = nowMs - lastTickMs;
    // Stored before the hidden return, so the clock keeps up while the editor is not showing.
    lastTickMs = nowMs;

    motion->active.store (showing, std::memory_order_relaxed);

    if (! showing)
        return;

    TickInputs in;
    in.now = nowMs;
    // The lower limit guards against a clock step backwards. A 400 ms stall counts as 0.05 s,
    // giving k35 = 1 - exp(-0.05 / 0.035), about 0.76, so followers still glide.
    in.dt = (float) juce::jlimit (0.0, maxStepSeconds, elapsed / 1000.0);
    in.k35 = stepFactor (in.dt, tauFast);
    in.k75 = stepFactor (in.dt, tauSlow);
    in.k45 = stepFactor (in.dt, tauMedium);

    takePublication (nowMs, in);
    advanceLevels (in);

    if (isFullEdition())
        advanceFullEditionExtras (nowMs, in);

    advanceBeatClock (in);

    if (isFullEdition())
        advanceLimiterControls (in);

    advanceDials (in);
    advanceScenes (in);

    if (isFullEdition())
        advanceMeter (in);
}

void CorlaEditor::takePublication (double nowMs, TickInputs& in)
{
    const auto sequence = motion->sequence.load (std::memory_order_acquire);

    // Tests for difference, not order, so a wrapped counter still counts as new. Several
    // publications between two ticks are taken as one.
    if (sequence != lastSequence)
    {
        lastSequence = sequence;
        lastMotionMs = nowMs;
        in.tookPublication = true;

        // A negative phase leaves beatPhase and its flag alone, and advanceBeatClock then runs the
        // phase on by itself.
        const auto hostPhase = motion->beatPhase.load (std::memory_order_relaxed);
        if (hostPhase >= 0.0f)
        {
            beatPhase = hostPhase;
            in.tookBeatPhase = true;
        }

        if (isFullEdition() || edition == editions::attack)
            copyScopeHistory (*motion, motion->writeCount.load (std::memory_order_acquire), history);
    }

    // The bands are read again on every tick within this window, even without a new sequence. Past
    // it they stay zero and the display falls to rest.
    if (nowMs - lastMotionMs < freshnessMs)
    {
        in.L = motion->level.load (std::memory_order_relaxed);
        in.Lo = motion->lowRms.load (std::memory_order_relaxed);
        in.M = motion->midRms.load (std::memory_order_relaxed);
        in.H = motion->highRms.load (std::memory_order_relaxed);
    }
}

void CorlaEditor::advanceLevels (TickInputs& in)
{
    // The inner limit keeps the root's argument from going negative. L = 0.0906 gives 1.75 * sqrt
    // (0.09) = 0.525; full scale is reached near L = 0.327.
    const auto target = juce::jmin (1.0f, levelCurveGain * std::sqrt (juce::jmax (0.0f, in.L - levelFloor)));
    // Must run before level moves, since target - level measures the jump. From level 0.2 to
    // target 0.7 the transient is at least 0.5, then it decays.
    transient = juce::jmax (transient * std::exp (-in.dt / tauTransient), juce::jmax (0.0f, target - level));
    in.levelMoved = smoothTowards (level, target, in.k45, in.k75);

    smoothTowards (highGlow, juce::jlimit (0.0f, 1.0f, highGain * (in.H - highFloor)), in.k35, in.k75);
}

void CorlaEditor::advanceFullEditionExtras (double nowMs, const TickInputs& in)
{
    // Mid-band kick.
    auto kick = 0.0f;
    // With M = 0.06, Lo = 0.04, H = 0.03 and an average of 0.02, the tests pass and the kick is 10
    // * (0.06 - 0.031) = 0.29.
    if (in.M > kickMinimum && in.M > kickOverLow * in.Lo && in.M > kickOverHigh * in.H)
        kick = juce::jlimit (0.0f, 1.0f, kickGain * (in.M - kickOverAverage * midAverage));

    // Updated after the kick is measured, so the band is compared with its past. A steady mid band
    // pulls the average up until its kick is zero.
    smoothTowards (midAverage, in.M, stepFactor (in.dt, tauMidAverage));
    const auto kickMoved = smoothTowards (midKick, kick, in.k35, in.k75);

    if (kickMoved)
        repaintCanvas (corlaCanvas::badgeBox);

    // Random badge flash.
    if (nextFlashMs <= 0.0)
    {
        nextFlashMs = nowMs + firstFlashDelayMs + firstFlashSpreadMs * random.nextDouble();
    }
    else if (nowMs >= nextFlashMs)
    {
        flashUntilMs = nowMs + flashHoldMs;
        // Counted from now rather than from the missed time, so a long hidden spell yields one
        // flash, not a burst.
        nextFlashMs = nowMs + nextFlashDelayMs + nextFlashSpreadMs * random.nextDouble();
    }

    if (smoothTowards (badgeFlash, nowMs < flashUntilMs ? 1.0f : 0.0f, in.k35, in.k75))
        repaintCanvas (corlaCanvas::badgeBox);

    // Card clock: follows wall time, unlimited by the step clamp.
    const auto p0 = cardPhase;
    if (cardStartMs <= 0.0)
        cardStartMs = nowMs;

    // The division remainder is taken in double, before narrowing, to keep precision in long
    // sessions. 30 s after the start the phase is 5.22 s, with the face at rest.
    cardPhase = (float) std::fmod ((nowMs - cardStartMs) * 0.001, (double) cardCycleSeconds);

    if (cardNeedsRepaint (p0, cardPhase))
        repaintCanvas (corlaCanvas::cardArea);

    // Clip lamp.
    if (motion->inputClip.exchange (false, std::memory_order_relaxed))
        clipUntilMs = nowMs + clipHoldMs;

    if (smoothTowards (clipGlow, nowMs < clipUntilMs ? 1.0f : 0.0f, in.k35, in.k75))
        repaintCanvas (corlaCanvas::clipLedBox);
}

void CorlaEditor::advanceBeatClock (TickInputs& in)
{
    in.rate = beatRate (motion->tempoBpm.load (std::memory_order_relaxed));

    if (! in.tookBeatPhase)
        beatPhase = std::fmod (beatPhase + in.dt * in.rate, 1.0f);

    // c is 1 on the beat and 0 halfway between beats; squaring narrows the peak. At phase 0.25, c
    // is 0.5 and c2 is 0.25.
    const auto c = 0.5f + 0.5f * std::cos (twoPi * beatPhase);
    const auto c2 = c * c;

    in.tapeGlowMoved = smoothTowards (tapeGlow, (tapeGlowBase + (1.0f - tapeGlowBase) * c2) * level, in.k45);
    in.bodyPulseMoved = smoothTowards (bodyPulse,
                                       (bodyPulseBase + (1.0f - bodyPulseBase) * c2)
                                           * juce::jlimit (0.0f, 1.0f, lowGain * (in.Lo - lowFloor)),
                                       in.k45);
    smoothTowards (beatDecay, level * std::exp (-beatDecayRate * beatPhase), in.k35);
}

void CorlaEditor::advanceLimiterControls (const TickInputs& in)
{
    if (smoothTowards (limiterSwitch.onAmount, limiterSwitch.getToggleState() ? 1.0f : 0.0f, in.k75))
    {
        look.limiterOn = limiterSwitch.onAmount;
        repaint (limiterArea);
    }

    if (smoothTowards (limiterSwitch.pressAmount, limiterSwitch.isDown() ? 1.0f : 0.0f, in.k35))
        limiterSwitch.repaint();

    for (auto* fader : { &thresholdFader, &releaseFader })
        if (smoothTowards (fader->shownValue, (float) fader->getValue(), in.k35))
            fader->repaint();
}

void CorlaEditor::advanceDials (const TickInputs& in)
{
    // A single edition steps just its own scene dial: edition 3 uses dials[5]. The full edition
    // steps them all.
    const auto first = isFullEdition() ? size_t { 0 } : (size_t) edition + 2;
    const auto last = isFullEdition() ? dials.size() - 1 : first;

    for (auto d = first; d <= last; ++d)
    {
        auto& dial = dials[d];
        const auto glowMoved = smoothTowards (dial.pressGlow, dial.pressedWithLeft ? 1.0f : 0.0f, in.k35);
        const auto proportionMoved = smoothTowards (dial.shownProportion,
                                                    (float) dial.valueToProportionOfLength (dial.getValue()), in.k35);

        // The first two dials have no scene, and d - 2 would wrap around for them.
        if (d < 2)
        {
            if (glowMoved || proportionMoved)
                dial.repaint();
            continue;
        }

        const auto s = d - 2;
        // Both followers step before the repaint choice, so a moving switch does not hold up the
        // value.
        const auto switchMoved = smoothTowards (dial.switchShown, dial.switchParameter->getValue(), in.k75);
        const auto valueMoved = smoothTowards (dial.shownValue, (float) dial.getValue(), in.k45);

        if (switchMoved)
            repaintCanvas (corlaCanvas::columnRegion (s));
        else if (valueMoved)
            repaint (sceneAreas[s]);

        if (glowMoved || proportionMoved)
            repaint (dial.getBounds());
    }
}

void CorlaEditor::advanceScenes (const TickInputs& in)
{
    const auto shows = [this] (size_t s) { return isFullEdition() || (size_t) edition == s; };
    const auto isOn = [this] (size_t s) { return dials[s + 2].switchShown > sceneOnThreshold; };
    const auto amount = [this] (size_t s) { return dials[s + 2].shownValue; };

    if (shows (body) && in.bodyPulseMoved && isOn (body))
        repaint (sceneAreas[body]);

    // New history alone matters only above this level, as paintAttack draws just the centre line
    // below it.
    if (shows (attack) && isOn (attack)
        && (in.levelMoved || (in.tookPublication && level > attackLevelThreshold)))
        repaint (sceneAreas[attack]);

    if (shows (sheen) && isOn (sheen) && amount (sheen) > sceneOnThreshold)
    {
        const auto v = amount (sheen);
        sunFrame = std::fmod (sunFrame + in.dt * (sunFrameRate + sunFrameAmountRate * v + sunFrameGlowRate * highGlow), sunFrames);
        sunRotation = std::fmod (sunRotation + in.dt * (sunTurnRate + sunTurnAmountRate * v), twoPi);
        spotPhase = std::fmod (spotPhase + spotTurnRate * in.dt, twoPi);
        repaint (sceneAreas[sheen]);
    }

    if (shows (density) && isOn (density) && amount (density) > sceneOnThreshold)
    {
        sphereAngle += in.dt * (sphereTurnRate + sphereLevelRate * level + sphereBeatRate * beatDecay);
        repaint (sceneAreas[density]);
    }

    if (shows (tape))
    {
        const auto& dial = dials[tape + 2];
        // Stepped even while the scene is off, so the reel runs down smoothly. At 120 bpm the full
        // speed is 3.5 + 3 * 2 = 9.5 radians per second.
        smoothTowards (reelSpeed, (reelBaseSpeed + reelBeatSpeed * in.rate) * dial.switchShown * dial.shownValue * level, in.k75);

        if (isOn (tape) && (in.tapeGlowMoved || in.levelMoved || reelSpeed > reelTurnThreshold))
        {
            reelAngle = std::fmod (reelAngle + reelSpeed * in.dt, twoPi);
            repaint (sceneAreas[tape]);
        }
    }
}

void CorlaEditor::advanceMeter (const TickInputs& in)
{
    // Steps of 0.003 or less are dropped, so the meter may rest slightly off the measured value,
    // without repainting.
    if (stepMeter (meterShown, meterValue->load (std::memory_order_relaxed), in.dt))
        repaint (meterArea);
}
