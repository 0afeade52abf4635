#include "Tessalorine.h"

#include <algorithm>
#include <cmath>

// Preparation, release, block chunking and the oversampled section chain.

namespace
{
    constexpr int oversamplingStages = 2;          // two 2x stages: four times the host rate
    constexpr double oversamplingFactor = 4.0;
    constexpr double scopeRateHz = 10000.0;        // the scope takes about this many samples a second
    constexpr double largestScopeDecimation = 1 << 20; // keeps the scope's sample positions inside int
    constexpr int maxChainChannels = 2;            // the chain's state covers two channels
    constexpr float switchOnThreshold = 0.5f;      // a switch counts as on from this value

    float loadValue (const std::atomic<float>* value) noexcept
    {
        return value != nullptr ? value->load (std::memory_order_relaxed) : 0.0f;
    }
}

//==============================================================================
std::unique_ptr<juce::dsp::Oversampling<float>> Tessalorine::makeOversampler (size_t numChannels, size_t maxBlock)
{
    auto result = std::make_unique<juce::dsp::Oversampling<float>> (numChannels,
                                                                    (size_t) oversamplingStages,
                                                                    juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                    true,   // maximum quality
                                                                    true);  // integer latency
    result->initProcessing (maxBlock);
    result->reset();
    return result;
}

int Tessalorine::oversamplerLatency()
{
    // The filters' design does not depend on the rate, the channels or the block size, so neither
    // does the latency: the smallest oversampler tells it, once for every instance.
    static const int latency = juce::roundToInt (makeOversampler (1, 1)->getLatencyInSamples());
    return latency;
}

//==============================================================================
void Tessalorine::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A rate that is not a positive finite number would design nothing but NaN: such a call is
    // refused and the processor stays as it was, prepared for its last rate or not at all.
    if (! corla::isUsableSampleRate (sampleRate))
        return;

    // Nothing is thrown to the host. If memory runs out on the way, the processor is left
    // unprepared and passes the audio through until the next preparation.
    try
    {
        prepareProcessing (sampleRate, samplesPerBlock);
    }
    catch (const std::exception&)
    {
        oversampler.reset();
        limiterPrepared = false;
    }
}

void Tessalorine::prepareProcessing (double sampleRate, int samplesPerBlock)
{
    // The filters, envelopes and ramps are designed for the rate brought into the range where
    // their designs hold; the scope and the limiter engine take the host's rate itself.
    const double designRate = corla::designRateFor (sampleRate);

    maxBlockSize = std::clamp (samplesPerBlock, 1, corla::longestChunk);
    scopeDecimation = juce::roundToInt (std::clamp (sampleRate / scopeRateHz, 1.0, largestScopeDecimation));
    scopePhase = 0;

    corla::designAnalysisFilters (analysisFilters, designRate);

    oversampler = makeOversampler ((size_t) std::max (1, getTotalNumOutputChannels()), (size_t) maxBlockSize);
    setLatencySamples (juce::roundToInt (oversampler->getLatencyInSamples()));

    channelState = {};

    if (editions::isFull (editionIndex))
        prepareLimiter (sampleRate);

    const double oversampledRate = oversamplingFactor * designRate;
    bodyLowCoefficient = corla::onePoleCoefficient (juce::MathConstants<double>::twoPi * corla::bodyLowCornerHz / oversampledRate);

    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    const auto bodyBand = Coefficients::makeBandPass (oversampledRate, corla::bodyBandHz, corla::bodyBandQ);
    const auto sheenHigh = Coefficients::makeHighPass (oversampledRate, corla::sheenHighHz);
    const auto sheenPresence = Coefficients::makeBandPass (oversampledRate, corla::sheenPresenceHz, corla::sheenPresenceQ);

    for (auto& f : bodyBandFilters)      { f.setCoefficients (*bodyBand); f.reset(); }
    for (auto& f : sheenHighFilters)     { f.setCoefficients (*sheenHigh); f.reset(); }
    for (auto& f : sheenPresenceFilters) { f.setCoefficients (*sheenPresence); f.reset(); }

    attackFastCoefficient = corla::onePoleCoefficient (1.0 / (corla::attackFastSeconds * oversampledRate));
    attackSlowCoefficient = corla::onePoleCoefficient (1.0 / (corla::attackSlowSeconds * oversampledRate));
    attackLevelCoefficient = corla::onePoleCoefficient (1.0 / (corla::attackLevelSeconds * oversampledRate));
    densityLowCoefficient = corla::onePoleCoefficient (juce::MathConstants<double>::twoPi * corla::densityLowCornerHz / oversampledRate);

    // Every smoother starts at its parameter's present value (an amount whose switch is off at 0),
    // with no ramp in progress.
    setSmootherTargets();
    const int rampSteps = (int) std::floor (rampSeconds * oversampledRate);

    for (auto& smoother : smoothers)
    {
        const float start = smoother.getTargetValue();
        smoother.reset (rampSteps);
        smoother.setCurrentAndTargetValue (start);
    }

    chainAmounts = smootherTargets();
    chainValues = corla::makeChainValues (chainAmounts);

    prepareBypass (sampleRate);
}

void Tessalorine::releaseResources()
{
    oversampler.reset();
}

//==============================================================================
void Tessalorine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processHostBlock (buffer, false);
}

void Tessalorine::processHostBlock (juce::AudioBuffer<float>& buffer, bool bypassed)
{
    if (oversampler == nullptr)
        return;

    // Only the channels the oversampler and the chain were prepared for are processed. Channels
    // beyond them (a host that sends more than it prepared) are cleared rather than passed on
    // unprocessed and out of step with the delayed output.
    const int numSamples = buffer.getNumSamples();
    const int numChannels = std::min ({ buffer.getNumChannels(), (int) oversampler->numChannels, maxChainChannels });

    for (int c = numChannels; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, numSamples);

    std::array<float*, maxChainChannels> channels {};
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = buffer.getWritePointer (c);

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (numSamples - start, maxBlockSize);
        juce::AudioBuffer<float> chunk (channels.data(), numChannels, start, length);
        processChunkOrBypass (chunk, bypassed);
    }
}

void Tessalorine::processChunk (juce::AudioBuffer<float>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    if (oversampler == nullptr)
        return;

    if (motion.active.load (std::memory_order_relaxed))
        publishMotion (buffer);

    const int numChannels = std::min ({ buffer.getNumChannels(), (int) oversampler->numChannels, maxChainChannels });
    const int numSamples = buffer.getNumSamples();

    // A non-finite sample would stay in the oversampler's and the sections' filter states and spoil
    // all later output, and so would one huge enough to overflow on its way through the chain; such
    // a sample enters the chain as silence instead.
    for (int c = 0; c < numChannels; ++c)
    {
        float* samples = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = corla::admittedInput (samples[i]);
    }

    setSmootherTargets();

    // Limiter control, once per chunk before the first sub-chunk: how many of the chunk's frames
    // the limiter takes (none in a single-section edition), and where its fade heads.
    const auto limiterChunk = runLimiterControl (numSamples);

    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = std::min (numSamples - start, maxBlockSize);

        juce::dsp::AudioBlock<const float> input (buffer.getArrayOfReadPointers(), (size_t) numChannels, (size_t) start, (size_t) length);
        auto oversampled = oversampler->processSamplesUp (input);

        runSectionChain (oversampled, numChannels);

        juce::dsp::AudioBlock<float> output (buffer.getArrayOfWritePointers(), (size_t) numChannels, (size_t) start, (size_t) length);
        oversampler->processSamplesDown (output);

        if (! chainIsFinite (buffer, numChannels, start, length))
            restartChain (buffer, numChannels, start, length);

        const int limitedLength = std::min (length, limiterChunk.engineFrames - start);

        if (limitedLength > 0)
            runLimiterPass (buffer, numChannels, start, limitedLength, limiterChunk);
    }

    // Reduction meter: the deepest cut of this chunk across its sub-chunks, weighted by the limited
    // output's largest share in it (1 outside the switch's fade), 0 while not limiting.
    reductionMeter.store (limiterChunk.engineFrames > 0 ? (1.0f - limiter.minimumGain) * limiterLargestShare : 0.0f,
                          std::memory_order_relaxed);
}

//==============================================================================
bool Tessalorine::chainIsFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int start, int length) const
{
    for (int c = 0; c < numChannels; ++c)
        if (! corla::allFinite (buffer.getReadPointer (c, start), length))
            return false;

    const auto finiteFilter = [] (const corla::SectionBiquad& f) { return std::isfinite (f.state.z1) && std::isfinite (f.state.z2); };

    for (size_t c = 0; c < channelState.size(); ++c)
    {
        const auto& s = channelState[c];

        if (! (std::isfinite (s.bodyLow) && std::isfinite (s.attackFast) && std::isfinite (s.attackSlow)
               && std::isfinite (s.attackLevel) && std::isfinite (s.densityLow)
               && finiteFilter (bodyBandFilters[c]) && finiteFilter (sheenHighFilters[c])
               && finiteFilter (sheenPresenceFilters[c])))
            return false;
    }

    return true;
}

void Tessalorine::restartChain (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length)
{
    // The input is bounded so that nothing overflows, but should a non-finite value still reach
    // the chain's output or its state, it would stay in the filters for good. The sub-chunk is
    // silenced and the chain starts afresh, as after a preparation.
    for (int c = 0; c < numChannels; ++c)
        buffer.clear (c, start, length);

    oversampler->reset();
    channelState = {};

    for (auto* filters : { &bodyBandFilters, &sheenHighFilters, &sheenPresenceFilters })
        for (auto& f : *filters)
            f.reset();
}

//==============================================================================
void Tessalorine::setSmootherTargets()
{
    // Gains in dB; each amount while its switch is on, else 0; 0 for what the edition lacks.
    smoothers[0].setTargetValue (loadValue (rawParameters[0]));

    for (size_t k = 1; k <= 5; ++k)
    {
        const bool on = loadValue (rawParameters[k + 6]) >= switchOnThreshold;
        smoothers[k].setTargetValue (on ? loadValue (rawParameters[k]) : 0.0f);
    }

    smoothers[6].setTargetValue (loadValue (rawParameters[6]));
}

corla::SmoothedAmounts Tessalorine::nextSmoothedAmounts()
{
    corla::SmoothedAmounts a;
    a.inDb = smoothers[0].getNextValue();
    a.body = smoothers[1].getNextValue();
    a.density = smoothers[2].getNextValue();
    a.tape = smoothers[3].getNextValue();
    a.sheen = smoothers[4].getNextValue();
    a.attack = smoothers[5].getNextValue();
    a.outDb = smoothers[6].getNextValue();
    return a;
}

corla::SmoothedAmounts Tessalorine::smootherTargets() const
{
    return { smoothers[0].getTargetValue(), smoothers[1].getTargetValue(), smoothers[2].getTargetValue(),
             smoothers[3].getTargetValue(), smoothers[4].getTargetValue(), smoothers[5].getTargetValue(),
             smoothers[6].getTargetValue() };
}

bool Tessalorine::smoothersMoving() const
{
    return std::any_of (smoothers.begin(), smoothers.end(), [] (const Smoother& s) { return s.isSmoothing(); });
}

corla::ChainCoefficients Tessalorine::chainCoefficients() const
{
    // Both channels' filters carry the same design; channel 0's coefficients serve the pair.
    corla::ChainCoefficients k;
    k.bodyLow = bodyLowCoefficient;
    k.densityLow = densityLowCoefficient;
    k.attack = { attackFastCoefficient, attackSlowCoefficient, attackLevelCoefficient };
    k.bodyBand = bodyBandFilters[0].coefficients;
    k.sheenHigh = sheenHighFilters[0].coefficients;
    k.sheenPresence = sheenPresenceFilters[0].coefficients;
    return k;
}

corla::ChainState<corla::ChannelPair> Tessalorine::loadChainState() const
{
    using corla::ChannelPair;
    const auto& c0 = channelState[0];
    const auto& c1 = channelState[1];
    const auto pairOf = [] (const std::array<corla::SectionBiquad, 2>& f)
    {
        return corla::BiquadState<ChannelPair> { ChannelPair::of (f[0].state.z1, f[1].state.z1),
                                                 ChannelPair::of (f[0].state.z2, f[1].state.z2) };
    };

    corla::ChainState<ChannelPair> lanes;
    lanes.bodyLow = ChannelPair::of (c0.bodyLow, c1.bodyLow);
    lanes.attackFast = ChannelPair::of (c0.attackFast, c1.attackFast);
    lanes.attackSlow = ChannelPair::of (c0.attackSlow, c1.attackSlow);
    lanes.attackLevel = ChannelPair::of (c0.attackLevel, c1.attackLevel);
    lanes.densityLow = ChannelPair::of (c0.densityLow, c1.densityLow);
    lanes.bodyBand = pairOf (bodyBandFilters);
    lanes.sheenHigh = pairOf (sheenHighFilters);
    lanes.sheenPresence = pairOf (sheenPresenceFilters);
    return lanes;
}

void Tessalorine::storeChainState (const corla::ChainState<corla::ChannelPair>& lanes, int numChannels)
{
    // Only the channels that ran take their new state; a channel that did not run keeps its own.
    for (int c = 0; c < numChannels; ++c)
    {
        auto& state = channelState[(size_t) c];
        state.bodyLow = lanes.bodyLow[c];
        state.attackFast = lanes.attackFast[c];
        state.attackSlow = lanes.attackSlow[c];
        state.attackLevel = lanes.attackLevel[c];
        state.densityLow = lanes.densityLow[c];

        bodyBandFilters[(size_t) c].state = { lanes.bodyBand.z1[c], lanes.bodyBand.z2[c] };
        sheenHighFilters[(size_t) c].state = { lanes.sheenHigh.z1[c], lanes.sheenHigh.z2[c] };
        sheenPresenceFilters[(size_t) c].state = { lanes.sheenPresence.z1[c], lanes.sheenPresence.z2[c] };
    }
}

void Tessalorine::runSectionChain (juce::dsp::AudioBlock<float>& oversampled, int numChannels)
{
    using corla::ChannelPair;

    const auto numSamples = oversampled.getNumSamples();
    float* left = numChannels > 0 ? oversampled.getChannelPointer (0) : nullptr;
    float* right = numChannels > 1 ? oversampled.getChannelPointer (1) : nullptr;

    // Both channels run side by side; a mono block runs lane 1 on silence and drops it.
    auto lanes = loadChainState();
    const auto coefficients = chainCoefficients();

    ChannelPair run[corla::chainTile];
    corla::ChainValues rampValues[corla::chainTile];

    for (size_t i = 0; i < numSamples;)
    {
        const auto n = std::min (numSamples - i, (size_t) corla::chainTile);
        const bool ramping = smoothersMoving();

        if (ramping)
        {
            // Every oversampled sample advances all seven smoothers; only the values whose amounts
            // moved are recomputed.
            for (size_t j = 0; j < n; ++j)
            {
                const auto amounts = nextSmoothedAmounts();
                corla::refreshChainValues (chainValues, amounts, chainAmounts);
                chainAmounts = amounts;
                rampValues[j] = chainValues;
            }
        }
        else
        {
            // At rest each smoother gives its target on every sample, so the values hold.
            const auto targets = smootherTargets();
            corla::refreshChainValues (chainValues, targets, chainAmounts);
            chainAmounts = targets;
        }

        if (left != nullptr)
        {
            for (size_t j = 0; j < n; ++j)
                run[j] = right != nullptr ? ChannelPair::load (left + i + j, right + i + j)
                                          : ChannelPair::of (left[i + j], 0.0f);

            if (ramping)
                corla::chainRun (run, (int) n, corla::ValuesPerSample { rampValues }, lanes, coefficients);
            else
            {
                const auto held = chainValues; // a local copy: the samples' stores cannot touch it
                corla::chainRun (run, (int) n, corla::ValuesHeld { held }, lanes, coefficients);
            }

            for (size_t j = 0; j < n; ++j)
            {
                if (right != nullptr)
                    run[j].store (left + i + j, right + i + j);
                else
                    run[j].store (left + i + j);
            }
        }

        i += n;
    }

    storeChainState (lanes, numChannels);
}

//==============================================================================
void Tessalorine::publishMotion (const juce::AudioBuffer<float>& chunk)
{
    const int numSamples = chunk.getNumSamples();
    const int numChannels = chunk.getNumChannels();

    if (numSamples == 0 || numChannels == 0)
        return;

    const float* left = chunk.getReadPointer (0);
    const float* right = numChannels > 1 ? chunk.getReadPointer (1) : left;

    const auto take = corla::writeScope (motion, scopeWriteCount, scopePhase, scopeDecimation, left, right, numSamples);

    if (take.count > 0)
        motion.level.store (corla::scopeLevel (take), std::memory_order_relaxed);

    const auto bands = corla::measureBands (analysisFilters, chunk);
    motion.highRms.store (bands.high, std::memory_order_relaxed);
    motion.lowRms.store (bands.low, std::memory_order_relaxed);
    motion.midRms.store (bands.mid, std::memory_order_relaxed);

    if (editions::isFull (editionIndex))
    {
        const float gain = corla::inputClipGain (loadValue (rawParameters[0]));

        if (gain * chunk.getMagnitude (0, numSamples) >= 1.0f)
            motion.inputClip.store (true, std::memory_order_relaxed);
    }

    const auto position = corla::readHostPosition (getPlayHead());
    motion.tempoBpm.store (position.tempoBpm, std::memory_order_relaxed);
    motion.beatPhase.store (position.beatPhase, std::memory_order_relaxed);

    corla::completePublication (motion, scopeWriteCount);
}
