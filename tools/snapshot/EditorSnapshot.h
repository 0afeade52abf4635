#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <utility>
#include <vector>

/** Renders the editor of any edition to an image after running the processor and the editor's
    animation together on a simulated clock.

    The editor is put on the desktop in a plain window (so it is really showing, as the timer checks
    with isShowing() and writes into the motion record), the processor is fed a test signal, and the
    editor's animation step runs 60 times per simulated second with the matching stretch of audio
    processed before each step. So the motion record, the reduction meter and the animation state
    are those of real playback. A window needs an X display: run under `xvfb-run -a` on a machine
    without one. */
namespace kalustraSnapshot
{
    enum class Signal { music, sine, silence };

    struct Options
    {
        int edition = -1;
        int width = 0, height = 0;      // 0: the edition's opening size; otherwise constrained like a host resize
        std::vector<std::pair<juce::String, float>> parameters;  // parameter ID and plain value
        double seconds = 2.0;           // simulated playback before the picture is taken
        double sampleRate = 48000.0;
        int blockSize = 512;
        Signal signal = Signal::music;
        double tempoBpm = 120.0;        // the play head reports this tempo, playing from 0
        double cardPhase = -1.0;        // seconds into the card cycle at the picture; below 0: the card clock runs from 0
    };

    struct Result
    {
        juce::Image image;              // the editor as it paints, at its size
        juce::String error;             // empty on success
        int ticks = 0;                  // animation steps taken
        std::uint32_t publications = 0; // motion publications the processor made
        float reductionMeter = 0.0f;
        bool wasShowing = false;        // the editor was showing at every step
    };

    /** True when a desktop window can be opened (an X display is reachable). */
    bool canOpenWindows();

    /** Runs the processor and the editor as described above and paints the editor. Call on the
        message thread. */
    Result render (const Options&);

    /** The simulated clock's one skip, in milliseconds, taken right after the first animation
        step, that puts the card clock at cardPhase seconds on the last of totalTicks steps; 0 when
        no card phase is asked for. The editor's card clock follows the clock it is given (it starts
        on the first shown step); its other animations clamp every step to 0.05 s, so the skip only
        moves the card and the badge's random flash schedule. */
    double cardClockSkipMs (double cardPhase, int totalTicks);

    /** Parses "--edition", "--size WxH", "--param id=value", "--seconds", "--signal", "--card-phase", "--output". */
    bool parseArguments (const juce::StringArray& args, Options&, juce::File& output, juce::String& error);
}
