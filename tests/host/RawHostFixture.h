#pragma once

// Shared pieces of the tests that drive the built bundles through the raw VST3 host: one opened
// module per bundle for the whole test program, and a few signals.

#include "HostTestBundles.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/** The module of a built bundle, opened once per test program; null when this tree does not build
    the bundle (the caller skips), and a failed test when it does not load. */
rawvst3::Module* rawModule (const char* bundlePath);

#define RAW_MODULE_OR_SKIP(variable, bundlePath)                                              \
    auto* variable = rawModule (bundlePath);                                                  \
    if (std::string (bundlePath).empty())                                                     \
        GTEST_SKIP() << "this tree does not build " #bundlePath;                             \
    ASSERT_NE (variable, nullptr)

/** A drum-like stereo test signal: decaying noise bursts on a low sine, seeded, in [-0.9, 0.9]. */
std::vector<std::vector<float>> drumSignal (int numSamples, double sampleRate, unsigned seed = 1);

/** Pointers to the first sample of each channel, offset by `start`. */
std::vector<float*> channelPointers (std::vector<std::vector<float>>& channels, int start = 0);
