// kalustra-strip: renders the full edition's playing card through its flips, or the Sheen sun
// across two steps of its film, as one PNG of side-by-side frames, with the animation clock
// stepped by hand. It paints the editor into images; it opens no window.
#include "editor/CorlaEditor.h"
#include "processor/Tessalorine.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace
{
    const char* usage =
        "usage: kalustra-strip card --output strip.png [--size WxH]\n"
        "       kalustra-strip sun AMOUNT --output strip.png [--size WxH]\n"
        "card: the card area at card phases 20.00 to 20.64 s every 0.04 s (the flip to the back), the\n"
        "back at rest (22 s), and 24.14 to 24.50 s every 0.04 s (the flip back to the face).\n"
        "sun: the Sheen scene at Sheen amount AMOUNT over two steps of the sun film, every tenth of a\n"
        "step, with no audio; prints the mean luminance of the sun's disc for each frame.\n"
        "Frames are laid out left to right, then in rows, on a dark ground; default size 1200x400.\n";

    constexpr double startMs = 1.0e6;
    constexpr float sheenRate = 2.5f, sheenAmountRate = 2.0f;   // sun film steps per second, silent input

    /** Frames side by side, columns per row, with a gap between them. */
    juce::Image layOut (const std::vector<juce::Image>& frames, int columns)
    {
        constexpr int gap = 4;
        // The first frame sets the cell size, so the list must not be empty and all frames should
        // be equally large.
        const auto w = frames.front().getWidth(), h = frames.front().getHeight();
        // Rounds up: 28 frames in 9 columns give (28 + 8) / 9 = 4 rows.
        const auto rows = ((int) frames.size() + columns - 1) / columns;
        juce::Image strip (juce::Image::RGB, columns * (w + gap) + gap, rows * (h + gap) + gap, true);
        juce::Graphics g (strip);
        g.fillAll (juce::Colour (0xff202020));

        // The remainder picks the column and the quotient the row: with 9 columns, frame 10 lands
        // in column 1 of row 1, both counted from 0.
        for (size_t i = 0; i < frames.size(); ++i)
            g.drawImageAt (frames[i], gap + (int) (i % (size_t) columns) * (w + gap), gap + (int) (i / (size_t) columns) * (h + gap));

        return strip;
    }

    // Averages the weighted brightness of the pixels whose centres lie inside the circle. The
    // weights add up to 1, so the result is in 0..255; a circle that covers no pixel centre gives
    // 0.
    double discLuminance (const juce::Image& image, juce::Point<float> centre, float radius)
    {
        double sum = 0.0;
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (juce::Point<float> ((float) x + 0.5f, (float) y + 0.5f).getDistanceFrom (centre) < radius)
                {
                    const auto c = image.getPixelAt (x, y);
                    sum += 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
                    ++n;
                }
        return n > 0 ? sum / n : 0.0;
    }

    // Collects 17 phases for the first flip, one at rest and 10 for the flip back, 28 frames in
    // all. The phases rise throughout, so the clock never runs backwards.
    std::vector<juce::Image> cardFrames (CorlaEditor& editor)
    {
        std::vector<float> phases;
        for (int i = 0; i <= 16; ++i)
            phases.push_back (20.0f + 0.04f * (float) i);
        phases.push_back (22.0f);
        for (int i = 0; i <= 9; ++i)
            phases.push_back (24.14f + 0.04f * (float) i);

        // The card clock starts at the first shown step; every later step sets its phase.
        editor.timerTick (startMs, true);
        const auto area = editor.at ({ 115, 163, 185, 216 });
        std::vector<juce::Image> frames;

        for (const auto phase : phases)
        {
            // Each time is counted from the start, not from the previous frame, so the phase
            // equals the seconds since the first step. The flag is passed as true because there is
            // no window that could report the editor as showing.
            editor.timerTick (startMs + 1000.0 * (double) phase, true);
            // Without clipping to the component, the image keeps the full size of the area, so all
            // frames match.
            frames.push_back (editor.createComponentSnapshot (area, false));
        }

        return frames;
    }

    std::vector<juce::Image> sunFrames (CorlaEditor& editor, float amount)
    {
        // With silent input the film runs at 2.5 + 2 a steps a second: a tick of this length moves
        // it a tenth of a step. The first ticks let the shown amount settle.
        const auto rate = sheenRate + sheenAmountRate * amount;
        // For amount 0.5 the rate is 3.5 steps a second, and a tenth of a step takes 100 / 3.5 =
        // 28.57 ms.
        const auto tenthMs = 100.0 / (double) rate;
        auto now = startMs;
        // Thirty tenths are three whole steps at the settled rate.
        for (int i = 0; i < 30; ++i)
            editor.timerTick (now += tenthMs, true);

        const auto area = editor.at (CorlaEditor::sceneRects[2]);
        // A smoothstep curve from 0 to 1. Amount 0.5 gives 0.25 * 2 = 0.5, and the radius below
        // becomes 0.4 * (0.22 + 0.33) = 0.22 of the area's height.
        const auto k = amount * amount * (3.0f - 2.0f * amount);
        const auto radius = 0.4f * (0.22f + 0.66f * k) * (float) area.getHeight();
        std::vector<juce::Image> frames;

        // Both ends are included, so two steps in tenths make 21 frames. Each frame is painted and
        // measured before the clock moves on.
        for (int i = 0; i <= 20; ++i)
        {
            const auto frame = editor.createComponentSnapshot (area, false);
            std::cout << "step " << juce::String (0.1 * i, 1) << ": disc luminance "
                      << juce::String (discLuminance (frame, frame.getBounds().toFloat().getCentre(), radius), 2) << "\n";
            frames.push_back (frame);
            editor.timerTick (now += tenthMs, true);
        }

        return frames;
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // StringArray returns an empty string for an index out of range, so a call without arguments
    // falls through to the usage text.
    const auto mode = args[0];
    // A missing or non-numeric amount reads as 0, which the check below refuses in sun mode.
    const auto amount = mode == "sun" ? args[1].getFloatValue() : 0.0f;
    const auto outputAt = args.indexOf ("--output");
    const auto sizeAt = args.indexOf ("--size");

    // Both indexOf results are -1 when the option is absent. The output option also needs an
    // argument after it.
    if ((mode != "card" && mode != "sun") || outputAt < 0 || outputAt + 1 >= args.size()
        || (mode == "sun" && (amount <= 0.0f || amount > 1.0f)))
    {
        std::cerr << usage;
        return 2;
    }

    auto width = 1200, height = 400;
    // Without --size, or with no value after it, the default size stays.
    if (sizeAt >= 0 && sizeAt + 1 < args.size())
    {
        width = args[sizeAt + 1].upToFirstOccurrenceOf ("x", false, true).getIntValue();
        height = args[sizeAt + 1].fromFirstOccurrenceOf ("x", false, true).getIntValue();
    }

    Tessalorine processor (-1);
    auto& tree = processor.getParameterTree();
    // Set before the editor is built, so that the editor starts with the requested amount.
    if (mode == "sun")
        tree.getParameter ("air")->setValueNotifyingHost (amount);

    // No audio is processed here, so this record and the meter keep their initial values. They are
    // declared before the editor and therefore outlive it.
    CorlaMotion motion;
    std::atomic<float> meter { 0.0f };
    CorlaEditor editor (processor, tree, meter, motion, -1);
    editor.setSize (width, height);
    editor.setVisible (true);

    const auto frames = mode == "card" ? cardFrames (editor) : sunFrames (editor, amount);
    // The 28 card frames fill four rows of up to 9, the 21 sun frames three full rows of 7.
    const auto strip = layOut (frames, mode == "card" ? 9 : 7);

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (args[outputAt + 1]);
    // The stream would append to an existing file, so the old one is removed first.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    if (! stream.openedOk() || ! juce::PNGImageFormat().writeImageToStream (strip, stream))
    {
        std::cerr << "cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << ": " << frames.size() << " frames\n";
    return 0;
}
