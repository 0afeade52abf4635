#pragma once

#include "processor/Tessalorine.h"

/** Reaches the processor's private state for tests that check what the chain keeps between chunks. */
struct TessalorineTestAccess
{
    static auto& rawParameters (Tessalorine& p) { return p.rawParameters; }
    static auto& smoothers (Tessalorine& p) { return p.smoothers; }
    static auto& channelState (Tessalorine& p) { return p.channelState; }
    static auto& oversampler (Tessalorine& p) { return p.oversampler; }
    static int maxBlockSize (const Tessalorine& p) { return p.maxBlockSize; }
    static int scopeDecimation (const Tessalorine& p) { return p.scopeDecimation; }
    static int scopePhase (const Tessalorine& p) { return p.scopePhase; }
    static std::uint32_t scopeWriteCount (const Tessalorine& p) { return p.scopeWriteCount; }
    static void processChunk (Tessalorine& p, juce::AudioBuffer<float>& b) { p.processChunk (b); }
    static void publishMotion (Tessalorine& p, const juce::AudioBuffer<float>& b) { p.publishMotion (b); }
};
