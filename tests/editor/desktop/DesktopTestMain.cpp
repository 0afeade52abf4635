// Entry point of the editor's desktop tests: a bare X server is prepared for the framework's
// windows before the framework starts.
#include "BareXServer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    prepareBareXServer();
    juce::ScopedJuceInitialiser_GUI juce;
    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
