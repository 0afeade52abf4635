#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "BypassCrossfade.h"
#include "CorlaMotion.h"
#include "CorlaSection.h"
#include "MotionPublisher.h"
#include "ProcessingLimits.h"
#include "SectionChain.h"
#include "StateReceiver.h"
#include "limiter/Processor.h"

/** The audio processor of every Senvo Kalustra edition.

    The edition index chosen by createPluginFilter selects the parameters, the state identifier, the
    editor's face and the parts of the chain that run: below zero the full edition with input and
    output gain, all five sections and the limiter; 0..4 a single-section edition.
*/
class Tessalorine : public juce::AudioProcessor,
                    public kalustra::StateReceiver
{
public:
    explicit Tessalorine (int edition);
    ~Tessalorine() override;

    //==============================================================================
    /** The seven continuous parameter IDs in smoother order. */
    static const std::array<const char*, 7> ids;

    /** Number of entries of rawParameters: the seven continuous values and the five switches. */
    static constexpr int numRawParameters = 12;

    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (int edition);

    /** "Tessalorine" for the full edition, "SK" + section name for a single-section edition. */
    static juce::Identifier stateIdentifierFor (int edition);

    /** "Senvo Kalustra Corla Master" or "Senvo Kalustra " + section name. */
    static juce::String pluginNameFor (int edition);

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    /** The host's bypass: the input delayed by the reported latency, crossfaded with the processed
        output over 25 ms whenever the host switches between the two. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** setStateInformation, answering whether the state was taken (see kalustra::StateReceiver). */
    bool restoreState (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    int getEditionIndex() const noexcept { return editionIndex; }
    juce::AudioProcessorValueTreeState& getParameterTree() noexcept { return parameters; }
    CorlaMotion& getMotion() noexcept { return motion; }
    const std::atomic<float>& getReductionMeter() const noexcept { return reductionMeter; }

    /** Per-channel state of the section chain. */
    struct ChannelState
    {
        float bodyLow = 0.0f;
        float attackFast = 0.0f;
        float attackSlow = 0.0f;
        float attackLevel = 0.0f;
        float densityLow = 0.0f;
    };

private:
    friend struct TessalorineTestAccess;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    /** Every gain and amount ramps over this time; the limiter's hold after a switch-off covers
        such a ramp, and the host's bypass crossfades over the same time. */
    static constexpr double rampSeconds = 0.025;

    void processHostBlock (juce::AudioBuffer<float>& buffer, bool bypassed);
    void prepareProcessing (double sampleRate, int samplesPerBlock);

    /** The four-times oversampler, ready for blocks of up to `maxBlock` samples. */
    static std::unique_ptr<juce::dsp::Oversampling<float>> makeOversampler (size_t numChannels, size_t maxBlock);

    /** The oversampler's latency in samples: the same at every rate, block size and layout. */
    static int oversamplerLatency();

    void processChunk (juce::AudioBuffer<float>& buffer);
    void publishMotion (const juce::AudioBuffer<float>& chunk);

    // The host's bypass: latency delay and crossfade around the chain.
    void prepareBypass (double sampleRate);
    void processChunkOrBypass (juce::AudioBuffer<float>& chunk, bool bypassed);

    // Limiter hand-off (full edition).
    /** What the limiter does over one chunk: the engine runs over the chunk's first `engineFrames`
        frames; over the first `towardsLimitedFrames` of them the switch's fade moves towards the
        limited output, after them towards the unlimited one. */
    struct LimiterChunk
    {
        int engineFrames = 0;
        int towardsLimitedFrames = 0;
    };

    void prepareLimiter (double sampleRate);
    LimiterChunk runLimiterControl (int numFrames);
    void runLimiterPass (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length,
                         const LimiterChunk& limiterChunk);
    bool limiterRunsOn() const noexcept;

    // Steps of processChunk.
    void setSmootherTargets();
    void runSectionChain (juce::dsp::AudioBlock<float>& oversampled, int numChannels);
    corla::SmoothedAmounts nextSmoothedAmounts();
    corla::SmoothedAmounts smootherTargets() const;
    bool smoothersMoving() const;
    corla::ChainCoefficients chainCoefficients() const;
    corla::ChainState<corla::ChannelPair> loadChainState() const;
    void storeChainState (const corla::ChainState<corla::ChannelPair>& lanes, int numChannels);
    bool chainIsFinite (const juce::AudioBuffer<float>& buffer, int numChannels, int start, int length) const;
    void restartChain (juce::AudioBuffer<float>& buffer, int numChannels, int start, int length);

    const int editionIndex;
    juce::AudioProcessorValueTreeState parameters;
    std::array<std::atomic<float>*, numRawParameters> rawParameters {};
    std::array<Smoother, 7> smoothers;
    std::array<ChannelState, 2> channelState {};
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    std::atomic<float> reductionMeter { 0.0f };
    CorlaMotion motion;
    std::array<corla::AnalysisFilters, 2> analysisFilters; // per channel: high, high, low, low, band
    std::uint32_t scopeWriteCount = 0;
    int scopePhase = 0;
    int scopeDecimation = 1;
    brennvark::Processor limiter;
    std::vector<float> interleaveBuffer;
    std::uint32_t limiterChannels = 0;
    bool limiterWasEnabled = false;
    bool limiterPrepared = false; // the engine accepted the host's rate
    // A switch-off while a gain or amount ramps lets the engine run on for this many more frames,
    // until the ramp has passed through the chain; limiterHoldLength is a full ramp plus latency.
    int limiterHoldFrames = 0;
    int limiterHoldLength = 0;
    // The limiter switch crossfades between the limited and the unlimited output over 25 ms; the
    // fade's bypassed side is the unlimited output, so its weight is the unlimited output's share.
    // The engine runs until the fade has reached the unlimited side.
    corla::BypassCrossfade limiterFade;
    float limiterLargestShare = 0.0f; // the limited output's largest share in the current chunk
    int maxBlockSize = 1;
    // The section filters are biquads designed by juce::dsp::IIR::Coefficients and run bit-identically
    // to juce::dsp::IIR::Filter, with their state in reach of the two-channel chain.
    std::array<corla::SectionBiquad, 2> bodyBandFilters;
    std::array<corla::SectionBiquad, 2> sheenHighFilters;
    std::array<corla::SectionBiquad, 2> sheenPresenceFilters;
    float bodyLowCoefficient = 0.0f;
    float attackFastCoefficient = 0.0f;
    float attackSlowCoefficient = 0.0f;
    float attackLevelCoefficient = 0.0f;
    float densityLowCoefficient = 0.0f;

    // The smoothed amounts of the last oversampled sample and the shared values made from them; while
    // no smoother moves they hold for every sample, so they are computed only when an amount changes.
    corla::SmoothedAmounts chainAmounts;
    corla::ChainValues chainValues;

    // The host's bypass: the input delayed by the reported latency (fed by every block), the
    // weight of that delayed input against the chain's output, and a chunk's delayed input.
    corla::LatencyDelay bypassDelay;
    corla::BypassCrossfade bypassFade;
    juce::AudioBuffer<float> bypassBuffer;

    // Set by setStateInformation when it takes a state; restoreState reports it.
    bool stateTaken = false;

    // The parameter tree as the constructor leaves it: the order of its PARAMs and the text of each
    // default value, which the tree takes again after every restore (see setStateInformation).
    juce::ValueTree freshState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Tessalorine)
};
