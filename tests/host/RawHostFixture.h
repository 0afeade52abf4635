#pragma once

// Shared pieces of the tests that drive the built bundles through the raw VST3 host: one opened
// module per bundle for the whole test program, and a few signals.

#include "HostTestBundles.h"
#include "RawVst3Host.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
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

/** The framework's bypass parameter (flagged kIsBypass), or kNoParamId. */
Steinberg::Vst::ParamID bypassParameter (const rawvst3::Instance& plugin);

/** The VST3 ID of the parameter with this title, "Bypass" naming the framework's bypass; or
    kNoParamId. */
Steinberg::Vst::ParamID parameterIdOf (const rawvst3::Instance& plugin, const std::string& title);

/** Sets parameters (by title, see parameterIdOf) through a parameter flush, as host automation does. */
void setParameters (rawvst3::Instance& plugin, const std::vector<std::pair<std::string, double>>& values);

/** Runs `input` through an active instance in blocks of `blockSize` samples (the last one
    shorter); `changes` go with the first block. Returns the output. */
std::vector<std::vector<float>> processInBlocks (rawvst3::Instance& plugin, std::vector<std::vector<float>> input,
                                                 int blockSize, Steinberg::Vst::IParameterChanges* changes = nullptr);

/** A fresh instance set up and activated at the given rate and announced maximum block. */
std::unique_ptr<rawvst3::Instance> activeInstance (rawvst3::Module& module, double sampleRate, int maxBlock);
