#include "CorlaEditor.h"

// The five section scenes (Body sprite, Tape reels and lamps, Sheen sun, Attack trace, Density
// sphere) and the "OFF" overlay of a switched-off section. Not painted yet: the animation state
// they read is already advanced by the timer.

void CorlaEditor::paintScene (juce::Graphics&, size_t) {}

void CorlaEditor::paintAttack (juce::Graphics&, juce::Rectangle<float>, float, float) const {}

void CorlaEditor::paintDensity (juce::Graphics&, juce::Rectangle<float>, float, float) const {}
