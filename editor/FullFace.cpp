#include "CorlaEditor.h"

#include "CanvasTables.h"

// The full edition's face, back to front. So far: the white ground, the rescaled backdrop, and the
// badge, card and scene painters at their places behind their clip tests. The limiter panel's
// dimming, the fader titles, the section columns with their titles and the reduction meter are
// still to be painted here.

void CorlaEditor::paint (juce::Graphics& g)
{
    if (! isFullEdition())
    {
        paintSingle (g, (size_t) edition);
        return;
    }

    g.fillAll (juce::Colours::white);

    if (backdropScaled.isValid())
        g.drawImageAt (backdropScaled, 0, 0);

    paintBranding (g);

    if (g.clipRegionIntersects (at (corlaCanvas::cardArea)))
        paintCard (g);

    for (size_t s = 0; s < sceneAreas.size(); ++s)
        if (g.clipRegionIntersects (sceneAreas[s]))
            paintScene (g, s);
}
