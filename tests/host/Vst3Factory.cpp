/*
 * Loads a VST3 module from its bundle, copies what its factory reports into plain strings, numbers
 * and byte arrays, and unloads the module again. The order is fixed: dlopen, symbol lookup,
 * ModuleEntry, the factory queries, release of the interfaces, ModuleExit, dlclose. Nothing in the
 * returned info points into the library, so it stays valid after the unload. Failures end up in
 * the error string, and an early return closes the handle first where one was opened.
 */
#include "Vst3Factory.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wunused-parameter", "-Wsign-conversion")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cstring>
#include <dlfcn.h>

namespace
{
    juce::String fromUtf16 (const Steinberg::char16* text)
    {
        // Reads up to the terminating zero, so the text must be terminated. The cast only changes
        // the name of the 16-bit unit type.
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }

    std::array<std::uint8_t, 16> toArray (const Steinberg::TUID cid)
    {
        std::array<std::uint8_t, 16> bytes {};
        // A TUID parameter decays to a pointer, so sizeof (cid) would give the pointer size; the
        // length therefore comes from the array.
        std::memcpy (bytes.data(), cid, bytes.size());
        return bytes;
    }

    template <typename Interface>
    Interface* query (Steinberg::IPluginFactory* factory, const Steinberg::TUID iid)
    {
        void* result = nullptr;
        // A successful queryInterface hands over a reference, so the caller must release each
        // non-null result.
        return factory->queryInterface (iid, &result) == Steinberg::kResultOk ? static_cast<Interface*> (result) : nullptr;
    }
}

juce::File vst3ModuleOf (const juce::File& bundle)
{
    return bundle.getChildFile ("Contents/x86_64-linux").getChildFile (bundle.getFileNameWithoutExtension() + ".so");
}

std::array<std::uint8_t, 16> cidFromWords (std::uint32_t w1, std::uint32_t w2, std::uint32_t w3, std::uint32_t w4)
{
    std::array<std::uint8_t, 16> bytes {};
    const std::uint32_t words[] { w1, w2, w3, w4 };

    // Shifts of 24, 16, 8 and 0 make the result independent of the host's byte order: 0x01020304
    // becomes 01 02 03 04.
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            bytes[(size_t) (w * 4 + b)] = (std::uint8_t) (words[w] >> (24 - 8 * b));

    return bytes;
}

Vst3FactoryInfo readVst3Factory (const juce::File& bundle)
{
    Vst3FactoryInfo info;
    const auto module = vst3ModuleOf (bundle);

    // RTLD_NOW makes an unresolved symbol fail here and not at a later call; RTLD_LOCAL keeps the
    // module's symbols from serving libraries loaded afterwards.
    auto* handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        info.error = "dlopen failed: " + juce::String (dlerror());
        return info;
    }

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using GetFactoryFunction = Steinberg::IPluginFactory* (*)();

    auto moduleEntry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<GetFactoryFunction> (dlsym (handle, "GetPluginFactory"));

    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
    {
        info.error = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
        dlclose (handle);
        return info;
    }

    // The entry function receives the dlopen handle. If it fails, ModuleExit is not called and
    // only the handle is closed.
    if (! moduleEntry (handle))
    {
        info.error = "ModuleEntry failed";
        dlclose (handle);
        return info;
    }

    if (auto* factory = getFactory())
    {
        Steinberg::PFactoryInfo factoryInfo {};
        factory->getFactoryInfo (&factoryInfo);
        info.vendor = factoryInfo.vendor;
        info.url = factoryInfo.url;
        info.email = factoryInfo.email;
        info.flags = factoryInfo.flags;

        // A null result here is no error: it clears the matching flag and leaves the fields of
        // that interface at their defaults.
        auto* factory2 = query<Steinberg::IPluginFactory2> (factory, Steinberg::IPluginFactory2_iid);
        auto* factory3 = query<Steinberg::IPluginFactory3> (factory, Steinberg::IPluginFactory3_iid);
        info.hasFactory2 = factory2 != nullptr;
        info.hasFactory3 = factory3 != nullptr;

        // One entry is stored per index even if a query fails, so positions in classes match the
        // factory's indices.
        for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
        {
            Vst3FactoryClass c;
            Steinberg::PClassInfo basic {};

            if (factory->getClassInfo (i, &basic) == Steinberg::kResultOk)
            {
                c.cid = toArray (basic.cid);
                c.category = basic.category;
                c.name = basic.name;
                c.cardinality = basic.cardinality;
            }

            Steinberg::PClassInfo2 second {};
            if (factory2 != nullptr && factory2->getClassInfo2 (i, &second) == Steinberg::kResultOk)
            {
                c.classFlags = second.classFlags;
                c.subCategories = second.subCategories;
                c.vendor = second.vendor;
                c.version = second.version;
                c.sdkVersion = second.sdkVersion;
            }

            Steinberg::PClassInfoW wide {};
            if (factory3 != nullptr && factory3->getClassInfoUnicode (i, &wide) == Steinberg::kResultOk)
            {
                c.nameW = fromUtf16 (wide.name);
                c.categoryW = wide.category;
                c.subCategoriesW = wide.subCategories;
                c.vendorW = fromUtf16 (wide.vendor);
                c.versionW = fromUtf16 (wide.version);
                c.sdkVersionW = fromUtf16 (wide.sdkVersion);
                c.cardinalityW = wide.cardinality;
                c.classFlagsW = wide.classFlags;
            }

            info.classes.push_back (c);
        }

        // The release code lives in the module, so the references must go before ModuleExit and
        // dlclose.
        if (factory3 != nullptr) factory3->release();
        if (factory2 != nullptr) factory2->release();
        factory->release();
    }
    else
    {
        info.error = "GetPluginFactory returned null";
    }

    moduleExit();
    dlclose (handle);
    return info;
}
