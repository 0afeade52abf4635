// kalustra-render: renders audio through a built VST3 bundle, the way a host does, and prints the
// levels of the result. Run with --help for the options.

#include "AudioFiles.h"
#include "PluginHost.h"
#include "TestSignals.h"
#include "Vst3Queries.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{
    // Shown for --help and after every usage error. The defaults quoted here repeat the initial
    // values in Options, so change both together.
    const char* const usage = R"(kalustra-render: render audio through a VST3 bundle and print its levels

  kalustra-render --plugin <bundle.vst3> [source] [options] [--output out.wav]
  kalustra-render --measure file.wav [--from S] [--to S]

Source (one of):
  --input in.wav            a WAV file (its sample rate and channel count are used)
  --signal drums|sine|noise a generated signal, deterministic:
                              drums  kicks, snares and hats at 120 BPM, peaks near -3 dBFS
                              sine   --frequency Hz (default 1000) at --amplitude (default 0.5)
                              noise  uniform white noise of peak --amplitude (default 0.5)
  --seconds N               length of the generated signal (default 4)

Options:
  --plugin <bundle>         the ".vst3" bundle folder; without it the source is measured unprocessed
  --rate Hz                 sample rate of a generated signal (default 48000)
  --block N                 host block size (default 512)
  --channels 1|2            channel count of a generated signal (default 2)
  --param key=value         set a parameter before rendering (repeatable). key is the plug-in's
                            parameter ID (e.g. punch), its name as a host shows it (e.g. Attack),
                            its numeric VST3 ID, or "bypass". value is in the parameter's own units
                            (e.g. punch=0.7, in=-6, attack_enabled=1 or on) and is converted by the
                            plug-in itself
  --normalised              read every --param value as the normalised host value 0..1 instead
  --no-latency-compensation keep the plug-in's latency in the output (by default the output is
                            shifted back by the reported latency so it lines up with the input)
  --list-parameters         print the plug-in's parameters and exit
  --from S, --to S          measure only from S seconds to S seconds (default: everything)
  --output out.wav          write the result as 32-bit float WAV

Printed: the plug-in's name and latency, every parameter set, and lines
  input:  peak=... peak_dbfs=... rms=... rms_dbfs=... crest_db=...
  output: peak=... peak_dbfs=... rms=... rms_dbfs=... crest_db=...
Exit status: 0 on success, 1 on a failure, 2 on a usage error.
)";

    // The initial values stand for options that were not given. A default-constructed File means
    // no path, and parse and run both compare against it.
    struct Options
    {
        juce::File plugin, input, output, measureFile;
        juce::String signal;
        // A negative `to` means measuring runs to the end of the audio.
        double seconds = 4.0, rate = 48000.0, frequency = 1000.0, from = 0.0, to = -1.0;
        float amplitude = 0.5f;
        int block = 512, channels = 2;
        // channelsGiven separates an explicit --channels 2 from the default 2, which matters when
        // an input file brings its own count.
        bool channelsGiven = false, normalised = false, compensateLatency = true, listParameters = false;
        juce::StringArray params;
    };

    // An empty message means that help was asked for, which main treats as success. It does not
    // derive from std::exception, so it needs its own handler.
    struct UsageError
    {
        juce::String message;
    };

    // Options are read from left to right: a repeated one keeps its last value, while each --param
    // is added to the list. Checks on combinations wait until the loop has ended, so the order of
    // options does not matter to them.
    Options parse (const juce::StringArray& args)
    {
        Options o;

        for (int i = 0; i < args.size(); ++i)
        {
            const auto& a = args[i];
            // Takes the next argument by advancing the loop's own index, so the loop does not see
            // it again as an option. It is taken whatever it looks like, which lets in=-6 or a
            // bare negative number through.
            auto value = [&]
            {
                if (i + 1 >= args.size())
                    throw UsageError { a + " needs a value" };
                return args[++i];
            };
            // Relative paths are resolved against the working directory; an absolute path is kept
            // as it is.
            auto file = [&] { return juce::File::getCurrentWorkingDirectory().getChildFile (value()); };

            if (a == "--help" || a == "-h")            throw UsageError {};
            else if (a == "--plugin")                  o.plugin = file();
            else if (a == "--input")                   o.input = file();
            else if (a == "--output")                  o.output = file();
            else if (a == "--measure")                 o.measureFile = file();
            else if (a == "--signal")                  o.signal = value();
            else if (a == "--seconds")                 o.seconds = value().getDoubleValue();
            else if (a == "--rate")                    o.rate = value().getDoubleValue();
            else if (a == "--frequency")               o.frequency = value().getDoubleValue();
            else if (a == "--amplitude")               o.amplitude = value().getFloatValue();
            else if (a == "--block")                   o.block = value().getIntValue();
            else if (a == "--channels")                { o.channels = value().getIntValue(); o.channelsGiven = true; }
            else if (a == "--param")                   o.params.add (value());
            else if (a == "--normalised")              o.normalised = true;
            else if (a == "--no-latency-compensation") o.compensateLatency = false;
            else if (a == "--list-parameters")         o.listParameters = true;
            else if (a == "--from")                    o.from = value().getDoubleValue();
            else if (a == "--to")                      o.to = value().getDoubleValue();
            else throw UsageError { "unknown option " + a };
        }

        // Measuring a file returns early in run and uses none of the settings checked here, so
        // these checks are skipped for it.
        if (o.measureFile == juce::File())
        {
            if (o.plugin == juce::File() && ! o.listParameters && o.input == juce::File() && o.signal.isEmpty())
                throw UsageError { "give --plugin, a source, or --measure" };

            // Each side is true when its source is absent, so equality means both or neither were
            // given. With only --input the test is false == true, which passes. Listing parameters
            // needs no audio, so it is exempt.
            if (! o.listParameters && (o.input == juce::File()) == o.signal.isEmpty())
                throw UsageError { "give exactly one of --input and --signal" };

            if (o.signal.isNotEmpty() && ! juce::StringArray { "drums", "sine", "noise" }.contains (o.signal))
                throw UsageError { "unknown signal " + o.signal };

            if (o.channels < 1 || o.channels > 2)
                throw UsageError { "--channels must be 1 or 2" };

            if (o.block < 1 || o.rate <= 0.0 || o.seconds <= 0.0)
                throw UsageError { "--block, --rate and --seconds must be positive" };
        }

        return o;
    }

    juce::AudioBuffer<float> makeSignal (const Options& o)
    {
        // The default 4 seconds at 48000 Hz give 192000 samples per channel; rounding keeps a
        // product just below a whole number from losing a sample.
        const auto numSamples = (int) std::lround (o.seconds * o.rate);

        if (o.signal == "drums")
            return kalustra::signals::drums (o.rate, o.channels, numSamples);

        if (o.signal == "sine")
            return kalustra::signals::sine (o.rate, o.channels, numSamples, o.frequency, o.amplitude);

        // Only "noise" can get here, because parse has already rejected any other name.
        return kalustra::signals::noise (o.channels, numSamples, o.amplitude, 1u);
    }

    // Turns the --from and --to seconds into a sample range at the audio's own rate. At 48000 Hz,
    // --from 1 --to 2.5 gives start 48000 and length 72000. Without --to the length is -1, which
    // measure reads as up to the end. Input and output go through the same range, so their lines
    // compare like with like.
    void printLevels (const char* label, const juce::AudioBuffer<float>& audio, double rate, const Options& o)
    {
        const auto start = (int) std::lround (o.from * rate);
        const auto length = o.to < 0.0 ? -1 : (int) std::lround ((o.to - o.from) * rate);
        std::cout << label << " " << kalustra::audio::describe (kalustra::audio::measure (audio, start, length)) << "\n";
    }

    void listParameters (juce::AudioPluginInstance& plugin)
    {
        // The range is shown by asking the parameter to format its two normalised ends, so it
        // appears in the parameter's own units.
        for (auto* p : plugin.getParameters())
            std::cout << "parameter " << kalustra::host::vst3ParameterIdOf (*p)
                      << " \"" << p->getName (128) << "\""
                      << (p == plugin.getBypassParameter() ? " (bypass)" : "")
                      << " value=" << p->getCurrentValueAsText() << " normalised=" << p->getValue()
                      << " default=" << p->getDefaultValue()
                      << " range=" << p->getText (0.0f, 64) << ".." << p->getText (1.0f, 64) << "\n";
    }

    // Carries out one of three jobs: measure a file, list a plug-in's parameters, or render. The
    // first two return early. Failures are thrown as std::runtime_error, so a normal return is
    // always 0 and main alone decides the failing status.
    int run (const Options& o)
    {
        juce::String error;

        if (o.measureFile != juce::File())
        {
            kalustra::audio::WavData wav;
            if (! kalustra::audio::readWav (o.measureFile, wav, error))
                throw std::runtime_error (error.toStdString());

            std::cout << "file: " << wav.samples.getNumChannels() << " channels, "
                      << wav.samples.getNumSamples() << " samples at " << wav.sampleRate << " Hz\n";
            printLevels ("levels:", wav.samples, wav.sampleRate, o);
            return 0;
        }

        // Holds the source first and the rendered result later, so the steps after the plug-in
        // block work the same with or without a plug-in.
        juce::AudioBuffer<float> audio;
        double rate = o.rate;

        if (o.input != juce::File())
        {
            kalustra::audio::WavData wav;
            if (! kalustra::audio::readWav (o.input, wav, error))
                throw std::runtime_error (error.toStdString());

            audio = std::move (wav.samples);
            // The file's rate replaces --rate, and everything below uses this variable, so the
            // plug-in runs at the rate the samples were recorded for.
            rate = wav.sampleRate;

            // Checked only for an explicit --channels; comparing the default 2 as well would
            // reject every mono file.
            if (o.channelsGiven && o.channels != audio.getNumChannels())
                throw std::runtime_error ("--channels differs from the input file's channel count");
        }
        else if (o.signal.isNotEmpty())
        {
            audio = makeSignal (o);
        }

        if (o.input != juce::File() || o.signal.isNotEmpty())
            printLevels ("input: ", audio, rate, o);

        if (o.plugin != juce::File())
        {
            // Declared before the plug-in so that it is destroyed after it.
            kalustra::host::PluginLoader loader;
            auto plugin = loader.load (o.plugin, rate, o.block, error);

            if (plugin == nullptr)
                throw std::runtime_error (error.toStdString());

            std::cout << "plugin: " << plugin->getName() << "\n";

            // Leaves before any layout, parameter or audio work. That is why parse accepts this
            // option without a source, and why the values listed do not reflect --param.
            if (o.listParameters)
            {
                listParameters (*plugin);
                return 0;
            }

            const auto channels = audio.getNumChannels();
            // The layout has to be settled before prepare, since a JUCE processor's buses are not
            // to be changed once it is prepared. It also fixes the channel count that
            // processInBlocks expects of the work buffer.
            if (! kalustra::host::setChannelCount (*plugin, channels))
                throw std::runtime_error ("the plug-in refuses " + std::to_string (channels) + " channel(s)");

            // Settings are applied in command-line order, so the last one for a parameter wins.
            // They come before prepare, so the plug-in already has them when the first block
            // arrives.
            for (const auto& setting : o.params)
            {
                // The split is at the first equals sign: "punch=0.7" gives "punch" and "0.7", and
                // a later sign stays in the value. Without any sign the key is the whole text and
                // the value is empty, which the check below turns away.
                const auto key = setting.upToFirstOccurrenceOf ("=", false, false).trim();
                const auto text = setting.fromFirstOccurrenceOf ("=", false, false).trim();
                auto* parameter = kalustra::host::findParameter (*plugin, key);

                if (parameter == nullptr || ! setting.contains ("="))
                    throw std::runtime_error ("no parameter " + key.toStdString() + " (use --list-parameters)");

                // setNormalised does not clamp, so it is done here; setFromPlainText does its own.
                if (o.normalised)
                    kalustra::host::setNormalised (*parameter, juce::jlimit (0.0f, 1.0f, text.getFloatValue()));
                else
                    kalustra::host::setFromPlainText (*parameter, text);

                // Printed from the parameter itself rather than from the option, so the line shows
                // how the plug-in words the value.
                std::cout << "param: " << parameter->getName (128) << " = " << parameter->getCurrentValueAsText()
                          << " (normalised " << parameter->getValue() << ")\n";
            }

            // Must run before the latency is read, because the plug-in may announce a new figure
            // while preparing. The direct VST3 query is preferred, and the framework's figure is
            // used only when that query yields no value.
            kalustra::host::prepare (*plugin, rate, o.block);
            // The latency the plug-in reports through IAudioProcessor once it is active.
            const auto latency = (int) kalustra::host::vst3LatencySamples (*plugin).value_or ((std::uint32_t) plugin->getLatencySamples());
            std::cout << "latency_samples=" << latency << "\n";

            // Run the input followed by `latency` samples of silence, then drop the first `latency`
            // samples, so that the output lines up with the input sample for sample.
            const auto extra = o.compensateLatency ? latency : 0;
            // With 192000 samples and a latency of 480, this holds 192480, and samples 480 to
            // 192479 are copied back below. Without the extra samples, the end of the delayed
            // output would be cut off.
            juce::AudioBuffer<float> work (channels, audio.getNumSamples() + extra);
            // A new AudioBuffer is not zeroed, and the part behind the input has to be silence.
            work.clear();
            for (int c = 0; c < channels; ++c)
                work.copyFrom (c, 0, audio, c, 0, audio.getNumSamples());

            kalustra::host::processInBlocks (*plugin, work, o.block);
            plugin->releaseResources();

            // The result keeps the source's length either way. With compensation off, extra is 0,
            // so the delay stays at the front and the last part of the delayed signal is lost.
            for (int c = 0; c < channels; ++c)
                audio.copyFrom (c, 0, work, c, extra, audio.getNumSamples());

            printLevels ("output:", audio, rate, o);
        }

        // Also reached without a plug-in, in which case the source is written unprocessed.
        if (o.output != juce::File())
        {
            if (! kalustra::audio::writeWav (o.output, audio, rate, error))
                throw std::runtime_error (error.toStdString());

            std::cout << "written: " << o.output.getFullPathName() << "\n";
        }

        return 0;
    }
}

int main (int argc, char** argv)
{
    // Makes this thread the message thread, which dispatchHostMessages asserts. It is declared
    // first so that it outlives everything run creates, including the plug-in.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::StringArray args;

    // Skips the program name. Decoding as UTF-8 keeps paths and parameter names with non-ASCII
    // characters intact.
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    try
    {
        return run (parse (args));
    }
    catch (const UsageError& e)
    {
        if (e.message.isNotEmpty())
            std::cerr << "kalustra-render: " << e.message << "\n\n";

        std::cerr << usage;
        // The usage text is the same for both cases; only the status tells a request for help, 0,
        // from a mistake, 2.
        return e.message.isEmpty() ? 0 : 2;
    }
    catch (const std::exception& e)
    {
        std::cerr << "kalustra-render: " << e.what() << "\n";
        return 1;
    }
}
