// Non-finite normalised values from a host, through both ways a value comes in: a block's parameter
// changes (IAudioProcessor::process) and the controller (IEditController::setParamNormalized). A NaN
// would pass the parameters' clamps, silence the output and be saved as value="nan"; an infinity
// would land on an end of the range. Each is ignored: the parameter keeps its value, the host reads
// that value back, the saved state stays as it was and the audio is what it would have been.

#include "RawHostFixture.h"

#include <cmath>
#include <limits>

using namespace Steinberg;

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;

    /** Every parameter away from the ends of its range, so that a clamp to either end shows. */
    const std::vector<std::pair<std::string, double>> fullSettings {
        { "Input (dB)", 0.55 }, { "Output (dB)", 0.45 }, { "Attack", 0.6 }, { "Attack Enabled", 1.0 }, { "Bypass", 0.0 }
    };

    const std::vector<std::pair<std::string, double>> attackSettings {
        { "Attack", 0.6 }, { "Attack Enabled", 1.0 }, { "Bypass", 0.0 }
    };

    std::unique_ptr<rawvst3::Instance> settled (rawvst3::Module& module, const std::vector<std::pair<std::string, double>>& settings)
    {
        auto plugin = activeInstance (module, rate, blockSize);
        setParameters (*plugin, settings);
        return plugin;
    }

    enum class Entry { block, controller };

    /** Hands every parameter of `settings` each non-finite value through both entries; counts the
        cases whose value, read-back, state or audio moved. */
    void expectNonFiniteValuesIgnored (rawvst3::Module& module, const std::vector<std::pair<std::string, double>>& settings)
    {
        const double nonFinite[] { std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity() };
        int cases = 0, notIgnored = 0;

        for (const auto& [title, setting] : settings)
        {
            for (const auto value : nonFinite)
            {
                for (const auto entry : { Entry::block, Entry::controller })
                {
                    SCOPED_TRACE (title + " = " + std::to_string (value) + (entry == Entry::block ? " in a block" : " at the controller"));
                    ++cases;

                    auto plugin = settled (module, settings);
                    auto twin = settled (module, settings);
                    const auto id = parameterIdOf (*plugin, title);
                    ASSERT_NE (id, Vst::kNoParamId);

                    const auto valuesBefore = plugin->normalisedValues();
                    const auto stateBefore = plugin->getState();

                    if (entry == Entry::block)
                    {
                        rawvst3::ParameterChanges changes, none;
                        changes.set (id, value);
                        EXPECT_EQ (plugin->processComponent ({}, {}, 0, &changes), kResultOk);
                        EXPECT_EQ (twin->processComponent ({}, {}, 0, &none), kResultOk);
                    }
                    else
                    {
                        EXPECT_EQ (plugin->setParamNormalized (id, value), kInvalidArgument);
                    }

                    const auto values = plugin->normalisedValues();
                    const auto state = plugin->getState();
                    const auto output = processInBlocks (*plugin, drumSignal (4800, rate), blockSize);
                    const auto expected = processInBlocks (*twin, drumSignal (4800, rate), blockSize);

                    EXPECT_EQ (plugin->getParamNormalized (id), setting) << "read back";
                    EXPECT_EQ (values, valuesBefore) << "the controller's values moved";
                    EXPECT_EQ (state, stateBefore) << "the saved state changed";
                    EXPECT_EQ (output, expected) << "the audio differs from that of an instance that never saw the value";

                    if (values != valuesBefore || state != stateBefore || output != expected)
                        ++notIgnored;
                }
            }
        }

        EXPECT_EQ (notIgnored, 0) << notIgnored << " of " << cases << " cases not ignored";
    }
}

TEST (NonFiniteParameters, AreIgnoredInTheFullEdition)
{
    RAW_MODULE_OR_SKIP (module, bundles::CorlaMaster);
    expectNonFiniteValuesIgnored (*module, fullSettings);
}

TEST (NonFiniteParameters, AreIgnoredInTheAttackEdition)
{
    RAW_MODULE_OR_SKIP (module, bundles::Attack);
    expectNonFiniteValuesIgnored (*module, attackSettings);
}
