#include "CorlaEditor.h"

#include "BinaryData.h"
#include "CanvasTables.h"

#include <cmath>

// Construction and lifetime of the editor: which artwork each edition loads and prepares, which
// controls it makes, and the order of teardown.

namespace
{
    // Window sizes: the full edition is a 3:1 landscape face, a single-section edition a 3:4 portrait.
    constexpr int fullWidth = 1200, fullHeight = 400;
    constexpr int fullMinWidth = 820, fullMinHeight = 273, fullMaxWidth = 1920, fullMaxHeight = 640;
    constexpr double fullAspectRatio = 3.0;

    constexpr int singleWidth = 330, singleHeight = 440;
    constexpr int singleMinWidth = 240, singleMinHeight = 320, singleMaxWidth = 660, singleMaxHeight = 880;
    constexpr double singleAspectRatio = 0.75;

    constexpr int animationRateHz = 60;

    // Frames of the lamp sheet (2 x 2 frames of 192 x 192 pixels, in the sheet's own pixels).
    constexpr int ledFrame = 192;
    const juce::Rectangle<int> ledUnlitFrame     { 0, 0, ledFrame, ledFrame };
    const juce::Rectangle<int> ledLitFrame       { ledFrame, 0, ledFrame, ledFrame };
    const juce::Rectangle<int> segmentUnlitFrame { 0, ledFrame, ledFrame, ledFrame };
    const juce::Rectangle<int> segmentLitFrame   { ledFrame, ledFrame, ledFrame, ledFrame };

    juce::Image spriteClip (const juce::Image& sheet, juce::Rectangle<int> canvasRect)
    {
        return sheet.getClippedImage (corlaCanvas::onPicture (canvasRect, sheet.getWidth(), sheet.getHeight()));
    }

    /** Smallest pixel rectangle of the backdrop that contains the section's column region. */
    juce::Rectangle<int> columnPixels (const juce::Image& picture, size_t section)
    {
        const auto sx = (float) picture.getWidth() / (float) CorlaEditor::canvasWidth;
        const auto sy = (float) picture.getHeight() / (float) CorlaEditor::canvasHeight;
        const auto left = (int) std::floor ((float) corlaCanvas::columnX[section] * sx);
        const auto top = (int) std::floor ((float) corlaCanvas::columnTop * sy);
        const auto right = (int) std::ceil ((float) (corlaCanvas::columnX[section] + corlaCanvas::columnWidth[section]) * sx);
        const auto bottom = (int) std::ceil ((float) (corlaCanvas::columnTop + corlaCanvas::columnHeight) * sy);
        return { left, top, right - left, bottom - top };
    }
}

juce::Image CorlaEditor::loadPicture (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return juce::ImageCache::getFromMemory (data, size);
}

juce::String CorlaEditor::panelTypefaceName()
{
    // The panel texts are set in bold Arial. Where Arial is not installed (many Linux systems),
    // the framework finds no face for the name and falls back to a plain face with wrong
    // vertical metrics, so the first installed face with Arial's metrics stands in, as the
    // system's own font matching would choose it.
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        for (const char* candidate : { "Arial", "Liberation Sans", "Arimo", "Nimbus Sans", "Nimbus Sans L" })
            if (installed.contains (candidate, true))
                return juce::String (candidate);

        return juce::Font::getDefaultSansSerifFontName();
    }();

    return name;
}

juce::Font CorlaEditor::panelFont (float height)
{
    return juce::Font (panelTypefaceName(), height, juce::Font::bold);
}

//==============================================================================
CorlaEditor::CorlaEditor (juce::AudioProcessor& owner,
                          juce::AudioProcessorValueTreeState& parameters,
                          const std::atomic<float>& reductionMeter,
                          CorlaMotion& motionRecord,
                          int editionIndex)
    : juce::AudioProcessorEditor (owner),
      edition (editionIndex),
      meterValue (&reductionMeter),
      motion (&motionRecord),
      lastTickMs (juce::Time::getMillisecondCounterHiRes())
{
    backdrop = loadPicture ("PellamorenBackdrop_png");
    sprites = loadPicture ("PellamorenSprites_png");
    knobPicture = loadPicture ("CorlaKnob_png");

    if (isFullEdition())
        constructFullEdition (parameters, knobPicture);
    else
        constructSingleEdition (parameters, knobPicture);

    // The framework's corner resizer, made by the size calls above, is drawn in the face's style.
    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (&look);
}

void CorlaEditor::constructFullEdition (juce::AudioProcessorValueTreeState& parameters, const juce::Image& knob)
{
    loadSunArtwork();
    cardFace = warmCardPaper (trimTransparentBorder (loadPicture ("CorlaPokerCard_png")));
    cardBack = makeCardBack();

    const auto ledSheet = loadPicture ("CorlaLed_png");
    ledLit = ledSheet.getClippedImage (ledLitFrame);
    ledUnlit = ledSheet.getClippedImage (ledUnlitFrame);
    segmentUnlit = ledSheet.getClippedImage (segmentUnlitFrame);
    segmentLit = ledSheet.getClippedImage (segmentLitFrame);
    redLed = makeRedLed (ledLit);
    redSegment = makeRedLed (segmentLit);

    removeBakedTitles();

    look.faderCap = spriteClip (sprites, corlaCanvas::faderCapSprite);
    sceneSprites[0] = spriteClip (sprites, sceneRects[0]);
    reelLeft = spriteClip (sprites, corlaCanvas::reelLeftSprite);
    reelRight = spriteClip (sprites, corlaCanvas::reelRightSprite);

    for (size_t i = 0; i < dials.size(); ++i)
        configureDial (parameters, knob, i);

    limiterSwitch.setButtonText ("Limiter");
    limiterSwitch.setTooltip ("Enable or bypass the Brennvark limiter");
    addAndMakeVisible (limiterSwitch);
    limiterAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, "limiter_enabled", limiterSwitch);

    // The panel opens in its current state, without a fade.
    const auto on = limiterSwitch.getToggleState() ? 1.0f : 0.0f;
    look.limiterOn = on;
    limiterSwitch.onAmount = on;

    configureFader (thresholdFader, parameters, "Threshold", "Threshold (dB)", "limiter_threshold", thresholdAttachment);
    configureFader (releaseFader, parameters, "Release", "Release (original Brennvark control)", "limiter_release", releaseAttachment);

    // Size calls come last: they lay the editor out, which needs every image and control.
    setResizable (true, true);
    setResizeLimits (fullMinWidth, fullMinHeight, fullMaxWidth, fullMaxHeight);
    getConstrainer()->setFixedAspectRatio (fullAspectRatio);
    setSize (fullWidth, fullHeight);
    startTimerHz (animationRateHz);
}

void CorlaEditor::constructSingleEdition (juce::AudioProcessorValueTreeState& parameters, const juce::Image& knob)
{
    const auto section = (size_t) edition;

    removeBakedTitles();
    singleBackdrop = backdrop.getClippedImage (columnPixels (backdrop, section)).createCopy();
    backdrop = {};

    if (section == (size_t) editions::body)
        sceneSprites[0] = spriteClip (sprites, sceneRects[0]);

    if (section == (size_t) editions::sheen)
    {
        loadSunArtwork();
    }
    else if (section == (size_t) editions::tape)
    {
        reelLeft = spriteClip (sprites, corlaCanvas::reelLeftSprite);
        reelRight = spriteClip (sprites, corlaCanvas::reelRightSprite);

        const auto ledSheet = loadPicture ("CorlaLed_png");
        ledLit = ledSheet.getClippedImage (ledLitFrame);
        ledUnlit = ledSheet.getClippedImage (ledUnlitFrame);
    }

    sprites = {};

    configureDial (parameters, knob, section + 2);

    setResizable (true, true);
    setResizeLimits (singleMinWidth, singleMinHeight, singleMaxWidth, singleMaxHeight);
    getConstrainer()->setFixedAspectRatio (singleAspectRatio);
    setSize (singleWidth, singleHeight);
    startTimerHz (animationRateHz);
}

CorlaEditor::~CorlaEditor()
{
    // The processor stops publishing before anything of the editor goes away.
    motion->active.store (false, std::memory_order_relaxed);
    stopTimer();

    for (auto& dial : dials)
        dial.setLookAndFeel (nullptr);

    thresholdFader.setLookAndFeel (nullptr);
    releaseFader.setLookAndFeel (nullptr);

    if (resizableCorner != nullptr)
        resizableCorner->setLookAndFeel (nullptr);
}
