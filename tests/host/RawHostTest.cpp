// The raw VST3 host itself, on the Attack bundle: a block processed with a parameter change, and a
// state carried into a fresh instance through getState and setState.

#include "RawHostFixture.h"

#include <cmath>

using namespace Steinberg;

TEST (RawHost, ProcessesABlockWithAParameterChange)
{
    RAW_MODULE_OR_SKIP (module, bundles::Attack);

    rawvst3::Instance plugin (*module);
    ASSERT_EQ (plugin.error(), "");
    // A new parameter in the bundle changes this count.
    ASSERT_EQ (plugin.parameterCount(), 3); // amount, switch and the framework's bypass

    const auto punch = plugin.parameterId ("Attack");
    ASSERT_NE (punch, Vst::kNoParamId);

    // The order matters: the setup fixes rate and block limit before activation, and processing
    // starts on an active component.
    ASSERT_EQ (plugin.setupProcessing (48000.0, 512), kResultOk);
    ASSERT_EQ (plugin.setActive (true), kResultOk);
    ASSERT_EQ (plugin.setProcessing (true), kResultOk);

    auto input = drumSignal (512, 48000.0);
    std::vector<std::vector<float>> output (2, std::vector<float> (512, 0.0f));
    rawvst3::ParameterChanges changes;
    changes.set (punch, 0.7);

    ASSERT_EQ (plugin.process (channelPointers (input), channelPointers (output), 512, &changes), kResultOk);

    // Instance::process hands the queue's last value to the controller after the audio call, which
    // is what this reads back.
    EXPECT_DOUBLE_EQ (plugin.getParamNormalized (punch), 0.7) << "the controller follows the processor";

    double energy = 0.0;
    for (auto& channel : output)
        for (auto sample : channel)
        {
            // An infinite sample would pass the energy check below, so each sample is tested
            // before it is added.
            ASSERT_TRUE (std::isfinite (sample));
            energy += (double) sample * sample;
        }

    EXPECT_GT (energy, 1.0) << "the block came out silent";
    EXPECT_NE (output, input) << "the block came out unprocessed";
}

TEST (RawHost, AStateCarriesIntoAFreshInstance)
{
    RAW_MODULE_OR_SKIP (module, bundles::Attack);

    rawvst3::Instance source (*module);
    ASSERT_EQ (source.error(), "");
    const auto punch = source.parameterId ("Attack");
    const auto enabled = source.parameterId ("Attack Enabled");
    ASSERT_NE (punch, Vst::kNoParamId);
    ASSERT_NE (enabled, Vst::kNoParamId);

    rawvst3::ParameterChanges changes;
    changes.set (punch, 0.25);
    changes.set (enabled, 0.0);
    // Empty channel lists make this a flush, which reaches the component here without
    // setupProcessing or setActive.
    ASSERT_EQ (source.process ({}, {}, 0, &changes), kResultOk) << "a parameter flush without audio";

    const auto state = source.getState();
    ASSERT_FALSE (state.empty());

    rawvst3::Instance restored (*module);
    ASSERT_EQ (restored.error(), "");
    // Guards the test itself: if a fresh instance already held these values, the comparison after
    // setState would prove nothing.
    ASSERT_NE (restored.normalisedValues(), source.normalisedValues());

    ASSERT_EQ (restored.setState (state), kResultTrue);
    // Compares the values the controllers report, which setState passes on by giving the
    // controller the same bytes as the component.
    EXPECT_EQ (restored.normalisedValues(), source.normalisedValues());
    // The component must write back identical bytes, so this also catches a value that was
    // restored on the controller side alone.
    EXPECT_EQ (restored.getState(), state);
}
