#include "RawHostFixture.h"

#include <cmath>
#include <map>
#include <memory>
#include <random>

rawvst3::Module* rawModule (const char* bundlePath)
{
    static std::map<std::string, std::unique_ptr<rawvst3::Module>> modules;

    if (std::string (bundlePath).empty())
        return nullptr;

    auto& module = modules[bundlePath];

    if (module == nullptr)
        module = std::make_unique<rawvst3::Module> (bundlePath);

    EXPECT_EQ (module->error(), "") << bundlePath;
    return module->error().empty() ? module.get() : nullptr;
}

std::vector<std::vector<float>> drumSignal (int numSamples, double sampleRate, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<std::vector<float>> channels (2, std::vector<float> ((size_t) numSamples));
    const auto beat = (int) (sampleRate * 0.25);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (double) (i % beat) / sampleRate;
        const auto hit = (float) std::exp (-t * 30.0);
        const auto low = (float) std::sin (2.0 * M_PI * 60.0 * (double) i / sampleRate);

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
