/*
 * Reads latency, tail length and program lists from a hosted plug-in by going past the JUCE
 * wrapper to its VST3 component. Each query finds the component through JUCE's extension visitor,
 * asks it for one interface, and gives that interface back when the scope ends. A plug-in without
 * the component or the interface yields an empty result, not an error.
 */
#include "Vst3Queries.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant",
                                     "-Wextra-semi", "-Wunused-parameter", "-Wsign-conversion")
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace kalustra::host
{
    namespace
    {
        // Returns null unless getExtensions calls the VST3 visit, as for a plug-in of another
        // format. No reference is added here, so the pointer must not be released or kept beyond
        // the plug-in's life.
        Steinberg::Vst::IComponent* componentOf (juce::AudioPluginInstance& plugin)
        {
            struct Visitor : juce::ExtensionsVisitor
            {
                Steinberg::Vst::IComponent* component = nullptr;
                void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            };

            Visitor visitor;
            plugin.getExtensions (visitor);
            return visitor.component;
        }

        /** queryInterface with the reference the plug-in adds released on scope exit. */
        template <typename Interface>
        struct Queried
        {
            // The pointer stays null when there is no component and is set back to null when the
            // query fails, so the bool test covers both cases. Test it before using the arrow
            // operator.
            Queried (juce::AudioPluginInstance& plugin, const Steinberg::TUID iid)
            {
                if (auto* component = componentOf (plugin))
                    if (component->queryInterface (iid, reinterpret_cast<void**> (&pointer)) != Steinberg::kResultOk)
                        pointer = nullptr;
            }

            // Gives back the one reference queryInterface added. Keep the object a local and do
            // not copy it, since a copy would release the same reference again.
            ~Queried()
            {
                if (pointer != nullptr)
                    pointer->release();
            }

            Interface* operator->() const noexcept { return pointer; }
            explicit operator bool() const noexcept { return pointer != nullptr; }

            Interface* pointer = nullptr;
        };

        juce::String toString (const Steinberg::Vst::String128 text)
        {
            // Reads UTF-16 up to the terminating zero, so the text must be terminated within its
            // 128 units.
            return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
        }
    }

    std::optional<std::uint32_t> vst3LatencySamples (juce::AudioPluginInstance& plugin)
    {
        // The return value is read before the processor goes out of scope and is released.
        if (Queried<Steinberg::Vst::IAudioProcessor> processor { plugin, Steinberg::Vst::IAudioProcessor_iid })
            return processor->getLatencySamples();

        return std::nullopt;
    }

    std::optional<std::uint32_t> vst3TailSamples (juce::AudioPluginInstance& plugin)
    {
        // The number is passed on unchanged, so VST3's infinite tail arrives as the largest 32-bit
        // value.
        if (Queried<Steinberg::Vst::IAudioProcessor> processor { plugin, Steinberg::Vst::IAudioProcessor_iid })
            return processor->getTailSamples();

        return std::nullopt;
    }

    std::vector<Vst3ProgramList> vst3ProgramLists (juce::AudioPluginInstance& plugin)
    {
        std::vector<Vst3ProgramList> lists;
        Queried<Steinberg::Vst::IUnitInfo> units { plugin, Steinberg::Vst::IUnitInfo_iid };

        if (! units)
            return lists;

        for (Steinberg::int32 i = 0; i < units->getProgramListCount(); ++i)
        {
            Steinberg::Vst::ProgramListInfo info {};

            // A list that cannot be described is left out, so positions in the result can be lower
            // than the plug-in's own list indices.
            if (units->getProgramListInfo (i, info) != Steinberg::kResultOk)
                continue;

            Vst3ProgramList list { toString (info.name), {} };

            for (Steinberg::int32 k = 0; k < info.programCount; ++k)
            {
                Steinberg::Vst::String128 name {};
                // A failed name becomes an empty string instead of being skipped, which keeps each
                // name at its program index.
                list.programNames.add (units->getProgramName (info.id, k, name) == Steinberg::kResultOk ? toString (name)
                                                                                                        : juce::String());
            }

            lists.push_back (std::move (list));
        }

        return lists;
    }
}
