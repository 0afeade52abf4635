#include "CorlaEditor.h"

#include "CanvasTables.h"

// The single-section face. So far: a dark ground and the section's column of the backdrop,
// stretched into its place, with the scene painter behind its clip test. The paper panel, its
// border, the maker line, the column frame, the switched-off dimming, the title, the brand text
// and the hint are still to be painted here.

void CorlaEditor::paintSingle (juce::Graphics& g, size_t section)
{
    g.fillAll (juce::Colour (0xff22190f));

    const auto column = at (corlaCanvas::columnRegion (section));
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (singleBackdrop, column.toFloat(), juce::RectanglePlacement::stretchToFit);

    if (g.clipRegionIntersects (sceneAreas[section]))
        paintScene (g, section);
}
