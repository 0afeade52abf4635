#pragma once

#include <gtest/gtest.h>

#include "HostTestBundles.h"
#include "PluginHost.h"

#include <functional>
#include <memory>

/** The six editions as a host sees them: bundle, class name and plug-in code. */
struct HostedEdition
{
    const char* bundlePath; // empty when this tree does not build the edition
    const char* name;
    const char* pluginCode; // four characters, the last word of the class identifiers
};

const std::vector<HostedEdition>& hostedEditions();

/** The editions whose bundles this tree builds. */
std::vector<HostedEdition> builtEditions();

/** Skips the calling test when this tree builds no edition at all. */
#define KALUSTRA_SKIP_WITHOUT_BUNDLES()                                                       \
    if (builtEditions().empty())                                                               \
        GTEST_SKIP() << "no edition is built in this tree"
const HostedEdition& attackEdition();
const HostedEdition& fullEdition();
const HostedEdition& bodyEdition();

/** The framework's VST3 host, one per test program. */
kalustra::host::PluginLoader& sharedLoader();

/** Loads an edition's bundle as a host does; an edition this tree does not build yields null
    (call GTEST_SKIP then), a bundle that fails to load fails the test. */
std::unique_ptr<juce::AudioPluginInstance> loadEdition (const HostedEdition& edition,
                                                       double sampleRate = 48000.0, int blockSize = 512);

#define KALUSTRA_LOAD_OR_SKIP(variable, edition, ...)                                         \
    auto variable = loadEdition (edition, ##__VA_ARGS__);                                    \
    if (juce::String ((edition).bundlePath).isEmpty())                                        \
        GTEST_SKIP() << (edition).name << " is not built in this tree";                     \
    ASSERT_NE (variable, nullptr) << "cannot load " << (edition).bundlePath

/** Sets the parameter with this ID to a value in its own units (as text, e.g. "on" or "-6"), as a
    host's generic editor does; fails the test when the plug-in has no such parameter. */
void setPlain (juce::AudioPluginInstance& plugin, const char* id, const juce::String& value);

/** Runs `audio` through the prepared plug-in in place, in host blocks of `blockSize` samples.
    Before block k (counted from 0) `beforeBlock (k)` may change parameters or load a state, as a
    host does between two processing calls: host parameter edits reach the plug-in with the next
    block. */
void processWithChanges (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& audio, int blockSize,
                         const std::function<void (int block)>& beforeBlock);

/** Largest magnitude over every channel of `audio` from sample `start` for `length` samples. */
float peakOf (const juce::AudioBuffer<float>& audio, int start, int length);
