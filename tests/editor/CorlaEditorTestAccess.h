/*
 * Gives test code direct references to the editor's state and thin forwarders to its painting,
 * timer and title-erasing methods. It keeps no state: each call works on the editor passed in, so
 * a test can write a field, call a forwarder and then inspect the result. The editor has to name
 * this struct as a friend for the private names to compile.
 */
#pragma once

#include "editor/CorlaEditor.h"

/** Reaches the editor's private members for tests of its construction, layout and timer. */
struct CorlaEditorTestAccess
{
    using E = CorlaEditor;

    /* Returning auto& matters throughout: plain auto would hand back a copy, and a test's
       assignment would never reach the editor. The references are valid only while the editor
       lives. */
    static auto& dials (E& e) { return e.dials; }
    static auto& look (E& e) { return e.look; }
    static auto& sliderAttachments (E& e) { return e.sliderAttachments; }
    static auto& switchAttachments (E& e) { return e.switchAttachments; }
    static auto& limiterSwitch (E& e) { return e.limiterSwitch; }
    static auto& thresholdFader (E& e) { return e.thresholdFader; }
    static auto& releaseFader (E& e) { return e.releaseFader; }

    /* Assignable, so a test can swap in a synthetic picture before calling removeBakedTitles. */
    static auto& backdrop (E& e) { return e.backdrop; }
    static auto& backdropScaled (E& e) { return e.backdropScaled; }
    static auto& sprites (E& e) { return e.sprites; }
    static auto& singleBackdrop (E& e) { return e.singleBackdrop; }
    static auto& ledLit (E& e) { return e.ledLit; }
    static auto& ledUnlit (E& e) { return e.ledUnlit; }
    static auto& sunspots (E& e) { return e.sunspots; }
    static auto& redLed (E& e) { return e.redLed; }
    static auto& redSegment (E& e) { return e.redSegment; }
    static auto& redSegmentScaled (E& e) { return e.redSegmentScaled; }
    static auto& cardFace (E& e) { return e.cardFace; }
    static auto& cardBack (E& e) { return e.cardBack; }
    static auto& footageFrames (E& e) { return e.footageFrames; }
    static auto& paleFrames (E& e) { return e.paleFrames; }
    static auto& segmentUnlit (E& e) { return e.segmentUnlit; }
    static auto& segmentLit (E& e) { return e.segmentLit; }
    static auto& segmentUnlitScaled (E& e) { return e.segmentUnlitScaled; }
    static auto& segmentLitScaled (E& e) { return e.segmentLitScaled; }
    static auto& sceneSprites (E& e) { return e.sceneSprites; }
    static auto& reelLeft (E& e) { return e.reelLeft; }
    static auto& reelRight (E& e) { return e.reelRight; }
    /* Tests match recorded draws against the images held here, so fetch them from the same editor
       that paints. */
    static auto& sized (E& e) { return e.sized; }
    static auto& sunFilm (E& e) { return e.sunFilm; }

    static auto& sceneAreas (E& e) { return e.sceneAreas; }
    static auto& meterArea (E& e) { return e.meterArea; }
    static auto& limiterArea (E& e) { return e.limiterArea; }

    static auto& history (E& e) { return e.history; }
    static auto& lastSequence (E& e) { return e.lastSequence; }
    static auto& lastMotionMs (E& e) { return e.lastMotionMs; }
    static auto& level (E& e) { return e.level; }
    static auto& transient (E& e) { return e.transient; }
    static auto& beatPhase (E& e) { return e.beatPhase; }
    static auto& tapeGlow (E& e) { return e.tapeGlow; }
    static auto& reelSpeed (E& e) { return e.reelSpeed; }
    static auto& reelAngle (E& e) { return e.reelAngle; }
    static auto& sunFrame (E& e) { return e.sunFrame; }
    static auto& highGlow (E& e) { return e.highGlow; }
    static auto& beatDecay (E& e) { return e.beatDecay; }
    static auto& sphereAngle (E& e) { return e.sphereAngle; }
    /* Sets the red clip lamp's opacity directly, but only above 0.001: at 0.001 paintBranding
       draws no red lamp, at 0.0011 it does. */
    static auto& clipGlow (E& e) { return e.clipGlow; }
    static auto& bodyPulse (E& e) { return e.bodyPulse; }
    static auto& midAverage (E& e) { return e.midAverage; }
    /* Raises the centre alpha of the badge's glow from 0.14 at 0 to 0.34 at 1. */
    static auto& midKick (E& e) { return e.midKick; }
    static auto& spotPhase (E& e) { return e.spotPhase; }
    /* Seconds into the card cycle. The first flip starts after 20 and lasts 0.64, so 20.32 is its
       midpoint: 0.32 / 0.64 = 0.5. */
    static auto& cardPhase (E& e) { return e.cardPhase; }
    static auto& sunRotation (E& e) { return e.sunRotation; }
    static auto& meterShown (E& e) { return e.meterShown; }
    static auto& lastTickMs (E& e) { return e.lastTickMs; }
    static auto& nextFlashMs (E& e) { return e.nextFlashMs; }
    static auto& flashUntilMs (E& e) { return e.flashUntilMs; }
    /* Besides setting the red badge lamp's opacity, this tints the ink by 0.32 times its value, so
       0.5 mixes in 0.16. */
    static auto& badgeFlash (E& e) { return e.badgeFlash; }

    static void paintSingle (E& e, juce::Graphics& g, size_t s) { e.paintSingle (g, s); }
    static void paintScene (E& e, juce::Graphics& g, size_t s) { e.paintScene (g, s); }
    static void paintBranding (const E& e, juce::Graphics& g) { e.paintBranding (g); }
    /* The pose comes from cardPhase, so set that first. */
    static void paintCard (const E& e, juce::Graphics& g) { e.paintCard (g); }
    static void paintSun (const E& e, juce::Graphics& g, juce::Rectangle<float> area, float a, float on) { e.paintSun (g, area, a, on); }
    static void paintAttack (const E& e, juce::Graphics& g, juce::Rectangle<float> area, float a, float on) { e.paintAttack (g, area, a, on); }
    static void paintDensity (const E& e, juce::Graphics& g, juce::Rectangle<float> area, float a, float on) { e.paintDensity (g, area, a, on); }

    static bool isTimerRunning (const E& e) { return e.isTimerRunning(); }
    /* Runs one tick at once on the calling thread, without waiting for the message loop or needing
       a running timer. */
    static void timerCallback (E& e) { e.timerCallback(); }
    /* Works on whatever backdrop holds at the time of the call, and the edition decides which
       title boxes are erased. */
    static void removeBakedTitles (E& e) { e.removeBakedTitles(); }
};
