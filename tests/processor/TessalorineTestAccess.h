/*
 * Lets tests drive a processor through its public calls and then inspect, or deliberately spoil,
 * the private state left behind. Non-const references reach the live members, while the int, bool
 * and counter getters return a copy taken at the call. Access relies on Tessalorine granting this
 * struct friendship.
 */
#pragma once

#include "processor/Tessalorine.h"

/** Reaches the processor's private state for tests that check what the chain keeps between chunks. */
struct TessalorineTestAccess
{
    static auto& rawParameters (Tessalorine& p) { return p.rawParameters; }
    static auto& smoothers (Tessalorine& p) { return p.smoothers; }
    static auto& channelState (Tessalorine& p) { return p.channelState; }
    /* Null after prepareToPlay is how the allocation failure test recognises a processor that
       passes audio through untouched. */
    static auto& oversampler (Tessalorine& p) { return p.oversampler; }
    static int maxBlockSize (const Tessalorine& p) { return p.maxBlockSize; }
    static int scopeDecimation (const Tessalorine& p) { return p.scopeDecimation; }
    static int scopePhase (const Tessalorine& p) { return p.scopePhase; }
    static std::uint32_t scopeWriteCount (const Tessalorine& p) { return p.scopeWriteCount; }
    static void processChunk (Tessalorine& p, juce::AudioBuffer<float>& b) { p.processChunk (b); }
    static void publishMotion (Tessalorine& p, const juce::AudioBuffer<float>& b) { p.publishMotion (b); }

    /* The realtime test writes NaN into a filter's state through this reference. */
    static auto& bodyBandFilters (Tessalorine& p) { return p.bodyBandFilters; }
    static auto& sheenHighFilters (Tessalorine& p) { return p.sheenHighFilters; }
    static auto& sheenPresenceFilters (Tessalorine& p) { return p.sheenPresenceFilters; }
    static auto& analysisFilters (Tessalorine& p) { return p.analysisFilters; }
    static const corla::ChainValues& chainValues (const Tessalorine& p) { return p.chainValues; }
    static bool limiterWasEnabled (const Tessalorine& p) { return p.limiterWasEnabled; }
    static brennvark::Processor& limiter (Tessalorine& p) { return p.limiter; }
    static bool limiterPrepared (const Tessalorine& p) { return p.limiterPrepared; }
    /* Being a reference, it shows the current position whenever it is reread between blocks. */
    static const corla::BypassCrossfade& limiterFade (const Tessalorine& p) { return p.limiterFade; }

    /** The five one-pole coefficients in member order: body low, attack fast, slow, level, density low. */
    static std::array<float, 5> onePoleCoefficients (const Tessalorine& p)
    {
        /* Values are told apart by index alone, so reordering them would silently mislead callers. */
        return { p.bodyLowCoefficient, p.attackFastCoefficient, p.attackSlowCoefficient,
                 p.attackLevelCoefficient, p.densityLowCoefficient };
    }
};
