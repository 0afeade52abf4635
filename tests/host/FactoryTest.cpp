// The bundle's VST3 factory as a host reads it before instantiating anything, and the scan that a
// host's plug-in list is built from.

#include "HostFixture.h"
#include "Vst3Factory.h"

#include <set>

namespace
{
    // Four words make up a class identifier, in this order: classWord1, the component or
    // controller word, manufacturerCode and the edition's plug-in code. Each is stored most
    // significant byte first, so classWord1 gives AB CD EF 01.
    constexpr std::uint32_t manufacturerCode = 0x536E766F; // "Snvo"
    constexpr std::uint32_t componentWord2 = 0x9182FAEB;  // framework's audio component class words
    constexpr std::uint32_t controllerWord2 = 0x1234ABCD; // framework's controller class words
    constexpr std::uint32_t classWord1 = 0xABCDEF01;

    constexpr std::int32_t manyInstances = 0x7FFFFFFF;
    constexpr std::int32_t unicodeFactoryFlag = 16;

    // JUCE 7.0.5 ships the VST3 SDK 3.7.2 and its wrapper writes the SDK's own version string into
    // every class; no build setting changes it.
    constexpr const char* frameworkSdkVersion = "VST 3.7.2";

    // Packs the first character into the top byte, so "SKat" gives 0x534B6174. Going through
    // uint8_t first keeps a char that is negative on this platform from spreading its sign over
    // the higher bytes. The code must have at least four characters, as its length is not checked.
    std::uint32_t codeWord (const char* code)
    {
        return (std::uint32_t) (std::uint8_t) code[0] << 24 | (std::uint32_t) (std::uint8_t) code[1] << 16
             | (std::uint32_t) (std::uint8_t) code[2] << 8 | (std::uint32_t) (std::uint8_t) code[3];
    }

    juce::String hex (const std::array<std::uint8_t, 16>& bytes)
    {
        return juce::String::toHexString (bytes.data(), (int) bytes.size());
    }
}

// The expected bytes are spelled out here instead of being built with codeWord and cidFromWords,
// so an error in those helpers cannot hide a changed identifier. The component is expected first
// and the controller second.
TEST (Factory, AttackClassIdentifiersAreTheDocumentedBytes)
{
    if (juce::String (attackEdition().bundlePath).isEmpty())
        GTEST_SKIP() << "the Attack edition is not built in this tree";

    const auto info = readVst3Factory (juce::File (attackEdition().bundlePath));
    // Fatal checks, because the lines below index the classes and mean nothing after a failed
    // read.
    ASSERT_TRUE (info.error.isEmpty()) << info.error;
    ASSERT_EQ (info.classes.size(), 2u);

    const std::array<std::uint8_t, 16> component { 0xAB, 0xCD, 0xEF, 0x01, 0x91, 0x82, 0xFA, 0xEB,
                                                   0x53, 0x6E, 0x76, 0x6F, 0x53, 0x4B, 0x61, 0x74 };
    const std::array<std::uint8_t, 16> controller { 0xAB, 0xCD, 0xEF, 0x01, 0x12, 0x34, 0xAB, 0xCD,
                                                    0x53, 0x6E, 0x76, 0x6F, 0x53, 0x4B, 0x61, 0x74 };
    EXPECT_EQ (hex (info.classes[0].cid), hex (component));
    EXPECT_EQ (hex (info.classes[1].cid), hex (controller));
}

TEST (Factory, EveryEditionsFactoryDescribesItsTwoClasses)
{
    // Declared outside the loop so that it gathers the component identifiers of all built
    // editions; insert reports false for one that is already there.
    std::set<juce::String> componentIds;
    // Without this skip, a tree with no bundles would run the loop zero times and pass without
    // checking anything.
    KALUSTRA_SKIP_WITHOUT_BUNDLES();

    for (const auto& edition : builtEditions())
    {
        SCOPED_TRACE (edition.name);

        const auto info = readVst3Factory (juce::File (edition.bundlePath));
        ASSERT_TRUE (info.error.isEmpty()) << info.error;

        EXPECT_EQ (info.vendor, "Senvo");
        EXPECT_EQ (info.url, "");
        EXPECT_EQ (info.email, "");
        EXPECT_EQ (info.flags, unicodeFactoryFlag);
        ASSERT_TRUE (info.hasFactory2);
        ASSERT_TRUE (info.hasFactory3);
        ASSERT_EQ (info.classes.size(), 2u);

        const auto code = codeWord (edition.pluginCode);
        // Listed in the order the factory is expected to report its classes, since index i pairs
        // the two below.
        const struct { const char* category; std::uint32_t word2; } expectedClasses[] {
            { "Audio Module Class", componentWord2 },
            { "Component Controller Class", controllerWord2 },
        };

        for (size_t i = 0; i < 2; ++i)
        {
            const auto& c = info.classes[i];
            const auto& e = expectedClasses[i];
            SCOPED_TRACE (e.category);

            // Within an edition only the second word separates the two classes; between editions
            // only the last word, the plug-in code, differs.
            EXPECT_EQ (hex (c.cid), hex (cidFromWords (classWord1, e.word2, manufacturerCode, code)));
            EXPECT_EQ (c.category, e.category);
            EXPECT_EQ (c.name, edition.name);
            EXPECT_EQ (c.cardinality, manyInstances);
            EXPECT_EQ (c.classFlags, 0u);
            // Both classes are expected to carry the effect's subcategory, the controller
            // included.
            EXPECT_EQ (c.subCategories, "Fx");
            EXPECT_EQ (c.vendor, "Senvo");
            EXPECT_EQ (c.version, "1.0");
            EXPECT_EQ (c.sdkVersion, frameworkSdkVersion);

            // The Unicode class info (IPluginFactory3) says the same.
            EXPECT_EQ (c.nameW, edition.name);
            EXPECT_EQ (c.categoryW, e.category);
            EXPECT_EQ (c.cardinalityW, manyInstances);
            EXPECT_EQ (c.classFlagsW, 0u);
            EXPECT_EQ (c.subCategoriesW, "Fx");
            EXPECT_EQ (c.vendorW, "Senvo");
            EXPECT_EQ (c.versionW, "1.0");
            EXPECT_EQ (c.sdkVersionW, frameworkSdkVersion);
        }

        // A host tells plug-ins apart by class identifier: no two editions may share one.
        EXPECT_TRUE (componentIds.insert (hex (info.classes[0].cid)).second) << "class identifier used twice";
    }

}

// Goes through the shared loader's scan instead of reading the factory directly, so it checks what
// the host code makes of the bundle.
TEST (Factory, ScanListsOneEffectWithStereoBuses)
{
    if (juce::String (attackEdition().bundlePath).isEmpty())
        GTEST_SKIP() << "the Attack edition is not built in this tree";

    const auto found = sharedLoader().scan (juce::File (attackEdition().bundlePath));
    // The factory's two classes must appear as a single plug-in. The check is fatal because
    // getFirst has nothing to dereference in an empty list.
    ASSERT_EQ (found.size(), 1);

    const auto& d = *found.getFirst();
    EXPECT_EQ (d.name, "Senvo Kalustra Attack");
    EXPECT_EQ (d.manufacturerName, "Senvo");
    EXPECT_EQ (d.pluginFormatName, "VST3");
    EXPECT_EQ (d.category, "Fx");
    EXPECT_EQ (d.version, "1.0");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}
