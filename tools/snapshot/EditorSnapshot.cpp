/*
 * Drives the processor and its editor in lockstep on a simulated clock and captures the editor's
 * final look. Parsed options set up the processor, a play head and a test signal. Each animation
 * step first processes the audio that falls due, moving the play head block by block, and then
 * ticks the editor with the matching time. The card clock can be moved by one jump after the first
 * step, worked out beforehand from the number of steps. Failures come back as text, in the result
 * or through the error argument.
 */
#include "EditorSnapshot.h"

#include "editor/AnimationLaws.h"
#include "editor/CorlaEditor.h"
#include "processor/Tessalorine.h"

#include <cmath>

namespace kalustraSnapshot
{
namespace
{
    constexpr int ticksPerSecond = 60;
    constexpr double startMs = 1.0e6;   // any positive start works; the editor only looks at differences
    // Used to check the command line. The comparison excludes the limit, so 24.78 itself is
    // refused and 24.77 accepted.
    constexpr double cardCycleAsWritten = 24.78;   // seconds; the editor's clock wraps at its float value

    /** A host play head: playing from the start at a fixed tempo. */
    class PlayHead : public juce::AudioPlayHead
    {
    public:
        PlayHead (double bpmIn, double rateIn) : bpm (bpmIn), rate (rateIn) {}

        // Called while a block is processed, it reports the block's start, because render adds the
        // block's length afterwards. At 48000 Hz and 120 BPM, 48000 samples give a PPQ position of
        // 2.
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setIsPlaying (true);
            info.setTimeInSamples ((juce::int64) samples);
            info.setPpqPosition ((double) samples / rate * bpm / 60.0);
            return info;
        }

        double bpm, rate;
        double samples = 0.0;
    };

    /** A loop that reaches every band the editor shows: a low kick on each beat, a mid chord that
        swells, and noisy hats on the off-beats. */
    class TestSignal
    {
    public:
        // A beat lasts 24000 samples at 48000 Hz and 120 BPM.
        TestSignal (Signal kindIn, double rateIn, double bpmIn) : kind (kindIn), rate (rateIn), beatSamples (rateIn * 60.0 / bpmIn) {}

        float next()
        {
            const auto t = (double) n / rate;
            const auto inBeat = std::fmod ((double) n, beatSamples) / beatSamples;   // 0..1 within the beat
            ++n;

            constexpr double twoPi = juce::MathConstants<double>::twoPi;

            switch (kind)
            {
                case Signal::silence: return 0.0f;
                case Signal::sine:    return (float) (0.5 * std::sin (twoPi * 1000.0 * t));
                case Signal::music:   break;
            }

            const auto kickEnvelope = std::exp (-inBeat * 14.0);
            const auto kick = 0.8 * kickEnvelope * std::sin (twoPi * (55.0 + 90.0 * kickEnvelope) * t);
            // A four-second cycle: it starts at half level, peaks after 1 s and reaches zero after
            // 3 s.
            const auto swell = 0.5 + 0.5 * std::sin (twoPi * 0.25 * t);
            const auto chord = 0.18 * swell * (std::sin (twoPi * 1650.0 * t) + std::sin (twoPi * 1760.0 * t));
            // Shifts the beat by half, so the value is 0 at the middle of the beat and the hat is
            // loudest there. On the beat it is 0.5, where the envelope has fallen to exp(-20),
            // practically silence.
            const auto offBeat = std::fmod (inBeat + 0.5, 1.0);
            const auto hat = 0.25 * std::exp (-offBeat * 40.0) * (random.nextFloat() * 2.0 - 1.0);
            return (float) (kick + chord + hat);
        }

    private:
        Signal kind;
        double rate, beatSamples;
        juce::int64 n = 0;
        // The fixed seed makes the hats the same in every run.
        juce::Random random { 7 };
    };

    // Takes the value in the parameter's own units and normalises it for the host call. An unknown
    // ID fills the error and changes nothing.
    bool setParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plain, juce::String& error)
    {
        auto* parameter = tree.getParameter (id);
        if (parameter == nullptr)
        {
            error = "this edition has no parameter '" + id + "'";
            return false;
        }

        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        return true;
    }
}

// Finds how far the card clock would get unaided and returns the remaining distance, always
// forwards. For phase 20 and 120 steps it would reach 119 / 60 = 1.983 s, so the skip is about
// 18017 ms. With a single step there is no later one to carry the skip, so the result is 0.
double cardClockSkipMs (double cardPhase, int totalTicks)
{
    if (cardPhase < 0.0 || totalTicks < 2)
        return 0.0;

    // The card clock starts at the first step; the last step comes (totalTicks - 1) steps later.
    const auto cycle = (double) corlaAnimation::cardCycleSeconds;
    const auto reached = (double) (totalTicks - 1) / ticksPerSecond;
    auto skip = std::fmod (cardPhase - reached, cycle);

    // fmod keeps the sign of its first operand. Phase 1 after 1.983 s leaves -0.983, and adding
    // the cycle gives about 23.797 s, reaching the phase in the next cycle.
    if (skip < 0.0)
        skip += cycle;

    return 1000.0 * skip;
}

bool canOpenWindows()
{
    // The variable is tested first, so without DISPLAY the JUCE desktop is not queried at all.
    return juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty()
        && ! juce::Desktop::getInstance().getDisplays().displays.isEmpty();
}

Result render (const Options& options)
{
    Result result;

    if (! canOpenWindows())
    {
        result.error = "no X display: run under xvfb-run -a";
        return result;
    }

    Tessalorine processor (options.edition);
    auto& tree = processor.getParameterTree();

    // Parameters are set before prepareToPlay and before the editor exists, so both start from the
    // requested values. The first unknown ID ends the run without an image.
    for (const auto& [id, value] : options.parameters)
        if (! setParameter (tree, id, value, result.error))
            return result;

    PlayHead playHead (options.tempoBpm, options.sampleRate);
    processor.setPlayHead (&playHead);
    processor.setPlayConfigDetails (2, 2, options.sampleRate, options.blockSize);
    processor.prepareToPlay (options.sampleRate, options.blockSize);

    // createEditorIfNeeded returns a raw pointer that the caller must delete, so the unique_ptr
    // takes it over. The cast gives null both for no editor and for an editor of another class.
    std::unique_ptr<juce::AudioProcessorEditor> created (processor.createEditorIfNeeded());
    auto* editor = dynamic_cast<CorlaEditor*> (created.get());
    if (editor == nullptr)
    {
        result.error = "the processor did not create its editor";
        return result;
    }

    // The request passes through the editor's constrainer, so the final size can differ from the
    // one asked for.
    if (options.width > 0 && options.height > 0)
        editor->setBoundsConstrained ({ 0, 0, options.width, options.height });

    // Set before addToDesktop, so that the window is not created as a semi-transparent one.
    editor->setOpaque (true);
    editor->addToDesktop (0);
    editor->setVisible (true);

    juce::AudioBuffer<float> buffer (2, options.blockSize);
    juce::MidiBuffer midi;
    TestSignal signal (options.signal, options.sampleRate, options.tempoBpm);

    // A chosen card phase needs a step that starts the card clock and a later one that shows it.
    const auto minimumTicks = options.cardPhase >= 0.0 ? 2 : 1;
    // Two seconds make 120 steps. Very short times round to 0 and are raised to the minimum.
    const auto totalTicks = juce::jmax (minimumTicks, juce::roundToInt (options.seconds * ticksPerSecond));
    const auto skipMs = cardClockSkipMs (options.cardPhase, totalTicks);
    const auto samplesPerTick = options.sampleRate / ticksPerSecond;
    double samplesDue = 0.0;
    result.wasShowing = true;

    for (int tick = 1; tick <= totalTicks; ++tick)
    {
        samplesDue += samplesPerTick;

        // Splits a step's audio into blocks: 800 samples with a block size of 512 become 512 and
        // 288. A fraction below one sample carries over to the next step. The block size must be
        // at least 1, or the amount due would never shrink.
        while (samplesDue >= 1.0)
        {
            const auto n = juce::jmin (options.blockSize, (int) samplesDue);
            // The last argument avoids reallocation when the block is shorter; the old contents
            // need not be kept, as both channels are filled next.
            buffer.setSize (2, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                const auto v = signal.next();
                buffer.setSample (0, i, v);
                buffer.setSample (1, i, v);
            }

            processor.processBlock (buffer, midi);
            playHead.samples += n;
            samplesDue -= n;
        }

        const auto showing = editor->isShowing();
        result.wasShowing = result.wasShowing && showing;
        // The skip is added to every step after the first, so the time jumps once, between steps 1
        // and 2, and then runs evenly. The editor is ticked after the audio so that it sees the
        // state of this step.
        editor->timerTick (startMs + 1000.0 * tick / ticksPerSecond + (tick > 1 ? skipMs : 0.0), showing);
        ++result.ticks;
    }

    result.publications = processor.getMotion().sequence.load();
    result.reductionMeter = processor.getReductionMeter().load();
    result.image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    // The editor goes first, while the processor it belongs to is still alive.
    editor->removeFromDesktop();
    created.reset();
    processor.releaseResources();
    // The play head is a local declared after the processor and so is destroyed before it; the
    // pointer must not remain.
    processor.setPlayHead (nullptr);
    return result;
}

// Reads option and value pairs, each value consuming one more argument. A repeated option replaces
// the earlier value, but --param adds to the list. On failure the options parsed so far stay
// changed.
bool parseArguments (const juce::StringArray& args, Options& options, juce::File& output, juce::String& error)
{
    const auto fail = [&error] (const juce::String& message) { error = message; return false; };

    for (int i = 0; i < args.size(); ++i)
    {
        const auto arg = args[i];

        if (! arg.startsWith ("--"))
            return fail ("unexpected argument " + arg);

        if (i + 1 >= args.size())
            return fail (arg + " needs a value");

        const auto value = args[++i];

        if (arg == "--edition")
        {
            options.edition = value.getIntValue();
            if (! value.containsOnly ("-0123456789") || options.edition < -1 || options.edition > 4)
                return fail ("--edition must be -1 or 0..4");
        }
        else if (arg == "--size")
        {
            // 1200x400 gives 1200 and 400, with x in either case. Without an x the second part is
            // empty and reads as 0, which the check below rejects.
            options.width = value.upToFirstOccurrenceOf ("x", false, true).getIntValue();
            options.height = value.fromFirstOccurrenceOf ("x", false, true).getIntValue();
            if (options.width <= 0 || options.height <= 0)
                return fail ("--size must be WIDTHxHEIGHT");
        }
        else if (arg == "--param")
        {
            if (! value.containsChar ('='))
                return fail ("--param must be id=value");
            // Splits at the first equals sign. The ID is not checked here; render reports one the
            // edition lacks.
            options.parameters.emplace_back (value.upToFirstOccurrenceOf ("=", false, false),
                                             value.fromFirstOccurrenceOf ("=", false, false).getFloatValue());
        }
        else if (arg == "--seconds")
        {
            // Text without a leading number reads as 0 and is therefore refused as well.
            options.seconds = value.getDoubleValue();
            if (options.seconds <= 0.0)
                return fail ("--seconds must be positive");
        }
        else if (arg == "--signal")
        {
            if (value == "music")        options.signal = Signal::music;
            else if (value == "sine")    options.signal = Signal::sine;
            else if (value == "silence") options.signal = Signal::silence;
            else return fail ("--signal must be music, sine or silence");
        }
        else if (arg == "--card-phase")
        {
            options.cardPhase = value.getDoubleValue();
            // The permitted characters exclude a minus sign, so the negative value that means no
            // card phase cannot be typed. A lone dot is refused because at least one digit is
            // needed.
            if (! value.containsOnly ("0123456789.") || ! value.containsAnyOf ("0123456789")
                || options.cardPhase >= cardCycleAsWritten)
                return fail ("--card-phase must be a number of seconds from 0 to below 24.78");
        }
        else if (arg == "--output")
        {
            // A relative path is resolved against the working directory; an absolute one is taken
            // as it is.
            output = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else
        {
            return fail ("unknown option " + arg);
        }
    }

    // A default File means that no --output was given.
    if (output == juce::File())
        return fail ("--output is required");

    return true;
}
}
