// kalustra-snapshot: renders the editor of an edition to a PNG after a stretch of simulated playback.
#include "BareXServer.h"
#include "EditorSnapshot.h"

#include <iostream>

namespace
{
    // Printed after argument errors; a failed render or write prints just its own message.
    const char* usage =
        "usage: kalustra-snapshot --output out.png [--edition -1|0..4] [--size WxH] [--param id=value]...\n"
        "                         [--seconds 2] [--signal music|sine|silence] [--card-phase S]\n"
        "Opens the editor in a window (needs an X display; use xvfb-run -a), plays the test signal\n"
        "through the processor with the animation running 60 times per simulated second, and saves\n"
        "the editor as it paints. Parameter values are plain (dB for gains, 0..1 amounts, 0/1 switches).\n"
        "--card-phase S (full edition): the picture shows the playing card S seconds into its cycle of\n"
        "24.78 s (face at rest until 20, flip to the back 20..20.64, back at rest, flip back 24.14..24.78).\n"
        "The card clock follows the simulated clock, which skips ahead once, right after the first\n"
        "animation step, by what it takes; every other animation limits a step to 0.05 s, so only the\n"
        "card and the badge's random flash schedule see the skip. Audio is not skipped.\n";
}

// Exit codes: 2 for bad arguments, 1 when rendering or writing fails, 0 when the image was
// written.
int main (int argc, char** argv)
{
    // Must come before the JUCE initialiser and anything else that could open JUCE's own display
    // connection.
    prepareBareXServer();
    // Makes this the message thread, as render requires. Declared ahead of the other JUCE objects,
    // it is destroyed after them.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    // Starts at 1 to leave out the program name.
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    kalustraSnapshot::Options options;
    juce::File output;
    juce::String error;

    if (! kalustraSnapshot::parseArguments (args, options, output, error))
    {
        std::cerr << error << "\n" << usage;
        return 2;
    }

    const auto result = kalustraSnapshot::render (options);

    if (result.error.isNotEmpty())
    {
        std::cerr << result.error << "\n";
        return 1;
    }

    // FileOutputStream appends to an existing file, so an old image has to go first or the new PNG
    // would follow its bytes.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    // The stream is checked first, so nothing is encoded into a file that did not open.
    if (! stream.openedOk() || ! png.writeImageToStream (result.image, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    // An editor that was hidden at some step is mentioned in this summary, but the exit code stays
    // 0.
    std::cout << output.getFullPathName() << ": " << result.image.getWidth() << " x " << result.image.getHeight()
              << ", edition " << options.edition << ", " << result.ticks << " animation steps, "
              << result.publications << " motion publications, reduction meter " << result.reductionMeter
              << (options.cardPhase >= 0.0 ? ", card at " + juce::String (options.cardPhase) + " s of its cycle" : juce::String())
              << (result.wasShowing ? "" : ", editor NOT showing") << "\n";
    return 0;
}
