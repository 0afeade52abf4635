// kalustra-snapshot: renders the editor of an edition to a PNG after a stretch of simulated playback.
#include "BareXServer.h"
#include "EditorSnapshot.h"

#include <iostream>

namespace
{
    const char* usage =
        "usage: kalustra-snapshot --output out.png [--edition -1|0..4] [--size WxH] [--param id=value]...\n"
        "                         [--seconds 2] [--signal music|sine|silence]\n"
        "Opens the editor in a window (needs an X display; use xvfb-run -a), plays the test signal\n"
        "through the processor with the animation running 60 times per simulated second, and saves\n"
        "the editor as it paints. Parameter values are plain (dB for gains, 0..1 amounts, 0/1 switches).\n";
}

int main (int argc, char** argv)
{
    prepareBareXServer();
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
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

    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (! stream.openedOk() || ! png.writeImageToStream (result.image, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << ": " << result.image.getWidth() << " x " << result.image.getHeight()
              << ", edition " << options.edition << ", " << result.ticks << " animation steps, "
              << result.publications << " motion publications, reduction meter " << result.reductionMeter
              << (result.wasShowing ? "" : ", editor NOT showing") << "\n";
    return 0;
}
