#include "CorlaEditor.h"

// The Sheen scene's turning sun with its halo and sunspots. Not painted yet: the frames, the mask
// and the sun's animation state are already prepared and advanced.

void CorlaEditor::paintSun (juce::Graphics&, juce::Rectangle<float>, float, float) const {}
