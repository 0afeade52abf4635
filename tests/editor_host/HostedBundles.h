#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The plug-in bundles named on the command line, in order. */
extern std::vector<juce::File> hostedBundles;
