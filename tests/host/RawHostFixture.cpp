/*
 * Gives the plug-in tests a module kept open per bundle path, a repeatable signal, and helpers
 * that find parameters and push audio through an instance. A test gets its module first and builds
 * instances on it. The float pointers handed to process borrow the channels' memory, so the
 * channels must outlive the call and keep their size.
 */
#include "RawHostFixture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <random>

rawvst3::Module* rawModule (const char* bundlePath)
{
    static std::map<std::string, std::unique_ptr<rawvst3::Module>> modules;

    // Leaves before the map is touched, so an empty path gives null without a failed expectation
    // and RAW_MODULE_OR_SKIP can skip the test.
    if (std::string (bundlePath).empty())
        return nullptr;

    auto& module = modules[bundlePath];

    if (module == nullptr)
        module = std::make_unique<rawvst3::Module> (bundlePath);

    // A module that failed to load stays in the map, so each later request reports the same error
    // again without another dlopen.
    EXPECT_EQ (module->error(), "") << bundlePath;
    return module->error().empty() ? module.get() : nullptr;
}

std::vector<std::vector<float>> drumSignal (int numSamples, double sampleRate, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) numSamples));
    // A quarter of a second per hit: 12000 samples at 48000 Hz, after which t starts again from 0.
    const auto beat = (int) (sampleRate * 0.25);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (double) (i % beat) / sampleRate;
        const auto hit = (float) std::exp (-t * 30.0);
        const auto low = (float) std::sin (2.0 * M_PI * 60.0 * (double) i / sampleRate);

        // The noise is drawn per channel, so left and right differ while the sine is shared. The
        // weights 0.45, 0.45 and 0.1 add up to 1, which bounds the peak at 0.9.
        for (auto& channel : channels)
            channel[(size_t) i] = 0.9f * (0.45f * hit * noise (random) + 0.45f * hit * low + 0.1f * low);
    }

    return channels;
}

std::vector<float*> channelPointers (std::vector<std::vector<float>>& channels, int start)
{
    std::vector<float*> pointers;

    for (auto& channel : channels)
        pointers.push_back (channel.data() + start);

    return pointers;
}

Steinberg::Vst::ParamID bypassParameter (const rawvst3::Instance& plugin)
{
    for (Steinberg::int32 i = 0; i < plugin.parameterCount(); ++i)
    {
        const auto info = plugin.parameterInfo (i);

        if ((info.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0)
            return info.id;
    }

    return Steinberg::Vst::kNoParamId;
}

Steinberg::Vst::ParamID parameterIdOf (const rawvst3::Instance& plugin, const std::string& title)
{
    return title == "Bypass" ? bypassParameter (plugin) : plugin.parameterId (title);
}

void setParameters (rawvst3::Instance& plugin, const std::vector<std::pair<std::string, double>>& values)
{
    rawvst3::ParameterChanges changes;

    for (const auto& [title, value] : values)
    {
        const auto id = parameterIdOf (plugin, title);
        // Returns from this helper at the first unknown title, before anything has been sent to
        // the plug-in.
        ASSERT_NE (id, Steinberg::Vst::kNoParamId) << title;
        changes.set (id, value);
    }

    ASSERT_EQ (plugin.process ({}, {}, 0, &changes), Steinberg::kResultOk);
}

std::vector<std::vector<float>> processInBlocks (rawvst3::Instance& plugin, std::vector<std::vector<float>> input,
                                                 int blockSize, Steinberg::Vst::IParameterChanges* changes)
{
    const auto length = input.empty() ? 0 : (int) input[0].size();
    std::vector<std::vector<float>> output (input.size(), std::vector<float> ((size_t) length, 0.0f));

    // With 1200 samples and blocks of 512 the calls carry 512, 512 and 176 samples. blockSize must
    // be positive for the loop to advance.
    for (int start = 0; start < length; start += blockSize)
    {
        const auto result = plugin.process (channelPointers (input, start), channelPointers (output, start),
                                            std::min (blockSize, length - start), start == 0 ? changes : nullptr);
        EXPECT_EQ (result, Steinberg::kResultOk) << "block at " << start;
    }

    return output;
}

std::unique_ptr<rawvst3::Instance> activeInstance (rawvst3::Module& module, double sampleRate, int maxBlock)
{
    auto plugin = std::make_unique<rawvst3::Instance> (module);
    EXPECT_EQ (plugin->error(), "");
    EXPECT_EQ (plugin->setupProcessing (sampleRate, maxBlock), Steinberg::kResultOk);
    EXPECT_EQ (plugin->setActive (true), Steinberg::kResultOk);
    EXPECT_EQ (plugin->setProcessing (true), Steinberg::kResultOk);
    return plugin;
}
