#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

/** What a host reads from a bundle's plug-in factory before it instantiates anything: the module
    is opened with dlopen, entered with ModuleEntry, and its exported GetPluginFactory is asked for
    IPluginFactory, IPluginFactory2 and IPluginFactory3. */
struct Vst3FactoryClass
{
    std::array<std::uint8_t, 16> cid {};
    juce::String category, name;             // PClassInfo (8-bit strings)
    std::int32_t cardinality = 0;
    std::uint32_t classFlags = 0;            // PClassInfo2
    juce::String subCategories, vendor, version, sdkVersion;
    juce::String nameW, categoryW, subCategoriesW, vendorW, versionW, sdkVersionW; // PClassInfoW
    std::int32_t cardinalityW = 0;
    std::uint32_t classFlagsW = 0;
};

struct Vst3FactoryInfo
{
    juce::String error;                      // empty when the module loaded and answered
    juce::String vendor, url, email;
    std::int32_t flags = 0;
    bool hasFactory2 = false, hasFactory3 = false;
    std::vector<Vst3FactoryClass> classes;
};

/** The shared library inside a bundle folder, Contents/x86_64-linux/<name>.so. */
juce::File vst3ModuleOf (const juce::File& bundle);

Vst3FactoryInfo readVst3Factory (const juce::File& bundle);

/** Four 32-bit words, most significant byte first, as the class identifiers are written. */
std::array<std::uint8_t, 16> cidFromWords (std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, std::uint32_t w4);
