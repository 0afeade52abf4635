#include "CorlaEditor.h"

// The brand badge with its flash lamp, the clip lamp, and the flipping playing card of the full
// face. Not painted yet: the card images, the lamps and the badge's animation state are already
// prepared and advanced.

void CorlaEditor::paintBranding (juce::Graphics&) const {}

void CorlaEditor::paintCard (juce::Graphics&) const {}
