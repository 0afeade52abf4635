#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "processor/CorlaMotion.h"
#include "processor/CorlaSection.h"
#include "ImageWarp.h"
#include "SunFilm.h"

/** The plug-in's editor: an illustrated hardware face with seven dials, the limiter controls of
    the full edition and five animated section scenes.

    Every position is authored on a design canvas of 2048 x 683 units and mapped to pixels by `at`.
    The full edition stretches the whole canvas over its window; a single-section edition shows its
    section's column enlarged in a portrait window. A 60 Hz timer reads the processor's motion record
    and reduction meter, advances the smoothed animation state and repaints only what moved.

    Member order matters: attachments are declared after the controls they bind, and `look` before
    every control that uses it, so that destruction in reverse order is safe.
*/
class CorlaEditor : public juce::AudioProcessorEditor,
                    private juce::Timer
{
public:
    //==============================================================================
    /** Look-and-feel of the dials and the limiter faders. */
    class MetalLook : public juce::LookAndFeel_V4
    {
    public:
        MetalLook() = default;
        ~MetalLook() override;

        void drawLabel (juce::Graphics&, juce::Label&) override;
        void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float minSliderPos, float maxSliderPos,
                               juce::Slider::SliderStyle, juce::Slider&) override;
        void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                               float sliderPos, float rotaryStartAngle, float rotaryEndAngle,
                               juce::Slider&) override;
        juce::Label* createSliderTextBox (juce::Slider&) override;
        void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;

        juce::Image faderCap;     // cut from the sprite sheet by the full edition
        float limiterOn = 0.0f;   // smoothed limiter state, kept equal to the switch's onAmount
    };

    /** A rotary dial; a section dial is also its section's on/off switch (click or space bar). */
    class Dial : public juce::Slider
    {
    public:
        Dial() = default;
        ~Dial() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;
        bool keyPressed (const juce::KeyPress&) override;
        void lookAndFeelChanged() override;

        /** Flips the section switch inside a change gesture. */
        void toggleSwitch();

        bool isSectionDial() const noexcept { return switchParameter != nullptr; }

        juce::RangedAudioParameter* switchParameter = nullptr;  // not owned; section dials only
        juce::Image knobImage;
        juce::Component::SafePointer<juce::Label> textBox;      // the newest value label
        juce::Rectangle<float> knobArea;                        // knob face, dial coordinates
        float switchShown = 1.0f;
        float pressGlow = 0.0f;
        float shownValue = 0.0f;
        float shownProportion = 0.0f;
        bool pressedWithLeft = false;
        bool dragging = false;
        bool keepValueBox = false;   // set while the layout resizes the value box (see resizeValueBox)

        /** Pointer travel in pixels that still counts as a click on a section dial. */
        static constexpr int clickSlop = 3;
    };

    /** A limiter fader that carries its smoothed value for drawing. */
    class Fader : public juce::Slider
    {
    public:
        Fader() = default;
        ~Fader() override;

        bool keyPressed (const juce::KeyPress&) override;
        void lookAndFeelChanged() override;

        float shownValue = 0.0f;
        bool keepValueBox = false;   // set while the layout resizes the value box (see resizeValueBox)
    };

    /** The limiter's on/off switch with its own lamp drawing. */
    class LimiterSwitch : public juce::ToggleButton
    {
    public:
        LimiterSwitch() = default;
        ~LimiterSwitch() override;

        using juce::ToggleButton::clicked;
        void clicked() override;
        void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

        float onAmount = 0.0f;
        float pressAmount = 0.0f;

    protected:
        void internalClickCallback (const juce::ModifierKeys&) override;

    private:
        bool clickFromUser = false;   // inside a click or key press on the switch itself
    };

    //==============================================================================
    CorlaEditor (juce::AudioProcessor& owner,
                 juce::AudioProcessorValueTreeState& parameters,
                 const std::atomic<float>& reductionMeter,
                 CorlaMotion& motion,
                 int edition);
    ~CorlaEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Maps a canvas rectangle to the editor's pixels for the current size and edition. */
    juce::Rectangle<int> at (juce::Rectangle<int> canvasRect) const;

    /** The family of the panel texts: "Arial", or an installed face with Arial's metrics. */
    static juce::String panelTypefaceName();

    /** Bold "Arial" of the given height: the font of every panel text. */
    static juce::Font panelFont (float height);

    //==============================================================================
    /** Canvas size every editor rectangle is authored in. */
    static constexpr int canvasWidth = 2048;
    static constexpr int canvasHeight = 683;

    /** Knob faces by dial index: 0 input, 1 output, 2 + s section s. */
    static const std::array<juce::Rectangle<int>, 7> knobRects;
    /** Animated scenes by section index. */
    static const std::array<juce::Rectangle<int>, 5> sceneRects;
    /** Title boxes above the threshold and release faders. */
    static const std::array<juce::Rectangle<int>, 2> limiterTitles;
    /** Dial titles by dial index. */
    static const std::array<const char*, 7> labels;

    //==============================================================================
    // Artwork preparation. Each routine works on its own copy or a new image and leaves the
    // cached pictures untouched.
    void removeBakedTitles();
    void loadSunArtwork();
    static void loadSolarFrames (std::array<juce::Image, 36>& frames, const char* resourceName);
    static juce::Image prepareSunspots (const juce::Image& picture);
    static juce::Image trimTransparentBorder (const juce::Image& picture);
    static juce::Image warmCardPaper (const juce::Image& picture);
    static juce::Image makeCardBack();
    static juce::Image makeRedLed (const juce::Image& frame);
    static void drawOrvantaMark (juce::Graphics&, juce::Rectangle<float> area, juce::Colour colour);

    /** Decodes an embedded picture by resource name through the image cache. */
    static juce::Image loadPicture (const char* resourceName);

    //==============================================================================
    /** One animation step at time nowMs (milliseconds of juce::Time::getMillisecondCounterHiRes),
        with the editor's visibility as seen at that moment. The 60 Hz timer calls it with the
        current time and isShowing(); tools and tests that run their own clock call it directly. */
    void timerTick (double nowMs, bool showing);

private:
    friend struct CorlaEditorTestAccess;

    //==============================================================================
    void timerCallback() override;

    void configureDial (juce::AudioProcessorValueTreeState& parameters, const juce::Image& knob, size_t index);

    /** The framework slider's own key handling (the arrow keys step the value) inside a change
        gesture, as a drag makes it, so that the host sees every step between a begin and an end. */
    static bool keyPressedInGesture (juce::Slider&, const juce::KeyPress&);

    /** A dial's or a fader's reaction to a new look: while the layout only resizes the value box
        (keepValueBox), the slider is laid out again and keeps its label; otherwise the framework's. */
    static void lookAndFeelChangedKeepingValueBox (juce::Slider&, bool keepValueBox);

    /** Gives a dial's or a fader's value box a new size while keeping its label, so that an edit
        in progress survives (the framework would build a new label for every new size). */
    template <typename Control>
    static void resizeValueBox (Control&, int width, int height);

    void constructFullEdition (juce::AudioProcessorValueTreeState& parameters, const juce::Image& knob);
    void constructSingleEdition (juce::AudioProcessorValueTreeState& parameters, const juce::Image& knob);
    void configureFader (Fader& fader, juce::AudioProcessorValueTreeState& parameters,
                         const char* title, const char* tooltip, const char* parameterId,
                         std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment);
    void layoutFullEdition();
    void layoutSingleEdition (size_t section);
    void scaleScenePictures();

    /** Repaints a canvas rectangle of the face. */
    void repaintCanvas (juce::Rectangle<int> canvasRect) { repaint (at (canvasRect)); }

    // Timer steps, in the order one tick runs them.
    struct TickInputs;
    void takePublication (double nowMs, TickInputs&);
    void advanceLevels (TickInputs&);
    void advanceFullEditionExtras (double nowMs, const TickInputs&);
    void advanceBeatClock (TickInputs&);
    void advanceLimiterControls (const TickInputs&);
    void advanceDials (const TickInputs&);
    void advanceScenes (const TickInputs&);
    void advanceMeter (const TickInputs&);

    //==============================================================================
    // Painters of the face.
    void paintSingle (juce::Graphics&, size_t section);
    void paintScene (juce::Graphics&, size_t section);
    void paintBranding (juce::Graphics&) const;
    void paintCard (juce::Graphics&) const;
    void paintSun (juce::Graphics&, juce::Rectangle<float> area, float amount, float switchOn) const;
    void paintAttack (juce::Graphics&, juce::Rectangle<float> area, float amount, float switchOn) const;
    void paintDensity (juce::Graphics&, juce::Rectangle<float> area, float amount, float switchOn) const;

    bool isFullEdition() const noexcept { return edition < 0; }

    //==============================================================================
    const int edition;
    MetalLook look;
    std::array<Dial, 7> dials;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, 7> sliderAttachments;
    std::array<std::unique_ptr<juce::ParameterAttachment>, 5> switchAttachments;

    juce::Image backdrop;
    juce::Image backdropScaled;
    juce::Image sprites;
    juce::Image singleBackdrop;
    juce::Image ledLit;
    juce::Image ledUnlit;
    juce::Image sunspots;
    juce::Image redLed;
    juce::Image redSegment;
    juce::Image redSegmentScaled;
    juce::Image cardFace;
    juce::Image cardBack;
    std::array<juce::Image, 36> footageFrames;
    std::array<juce::Image, 36> paleFrames;
    juce::Image segmentUnlit;
    juce::Image segmentLit;
    juce::Image segmentUnlitScaled;
    juce::Image segmentLitScaled;
    std::array<juce::Image, 5> sceneSprites;
    juce::Image reelLeft;
    juce::Image reelRight;

    /** The pictures at the sizes the current layout draws them at, scaled smoothly by resized()
        (PictureScaling.h): painting draws these nearly or exactly 1:1 instead of resampling the
        large originals in every frame. */
    struct SizedPictures
    {
        juce::Image cardFace, cardBack;          // at the card rectangle
        juce::Image badgeLampUnlit, badgeLampRed;
        juce::Image clipLampLit, clipLampRed;
        juce::Image tapeLampUnlit, tapeLampLit;  // at the Tape scene's lamp rectangles
        juce::Image reelLeft, reelRight;         // at the reel rectangles
        juce::Image bodySprite;                  // at the Body sprite's size for the shown amount (made by the scene)
        juce::Image column;                      // single-section face: the column's backdrop
    };

    SizedPictures sized;
    juce::Image knobPicture;                     // the decoded knob, scaled by the layout for each dial
    mutable corlaSun::Film sunFilm;              // sun frames at the sun's size, and their mixes
    mutable corlaPictures::Warp warp;            // draws the turning and stretching scene pictures

    std::array<juce::Rectangle<int>, 5> sceneAreas;
    juce::Rectangle<int> meterArea;
    juce::Rectangle<int> limiterArea;

    const std::atomic<float>* meterValue;
    CorlaMotion* motion;

    float history[CorlaMotion::scopeSize] {};
    std::uint32_t lastSequence = 0;
    double lastMotionMs = -1000.0;

    // Animation state, advanced only by the timer.
    float level = 0.0f;
    float transient = 0.0f;
    float beatPhase = 0.0f;
    float tapeGlow = 0.0f;
    float reelSpeed = 0.0f;
    float sunFrame = 0.0f;
    float highGlow = 0.0f;
    float beatDecay = 0.0f;
    float sphereAngle = 0.0f;
    float clipGlow = 0.0f;
    float bodyPulse = 0.0f;
    float midAverage = 0.0f;
    float midKick = 0.0f;
    float spotPhase = -0.45f;
    float cardPhase = 0.0f;
    float sunRotation = 0.0f;
    double clipUntilMs = 0.0;
    float reelAngle = 0.0f;
    float meterShown = 0.0f;
    double lastTickMs;
    double cardStartMs = 0.0;
    juce::Random random;
    double nextFlashMs = 0.0;
    double flashUntilMs = 0.0;
    float badgeFlash = 0.0f;

    LimiterSwitch limiterSwitch;
    Fader thresholdFader;
    Fader releaseFader;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> limiterAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> thresholdAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> releaseAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CorlaEditor)
};
