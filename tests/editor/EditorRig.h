#pragma once

#include "CorlaEditorTestAccess.h"
#include "processor/Tessalorine.h"

#include <memory>
#include <ostream>
#include <vector>

/** A processor of the given edition with the editor it creates. */
struct EditorRig
{
    explicit EditorRig (int edition)
        : processor (edition),
          editor (dynamic_cast<CorlaEditor*> (processor.createEditor()))
    {
    }

    ~EditorRig() { editor.reset(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.getParameterTree().getParameter (id); }
    CorlaMotion& motion() { return processor.getMotion(); }

    Tessalorine processor;
    std::unique_ptr<CorlaEditor> editor;
};

/** Collects the areas a component invalidates, in its own coordinates (children's repaints arrive
    translated). Installed as the component's cached image, it sees every repaint call. */
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    using Areas = std::vector<juce::Rectangle<int>>;

    explicit RepaintRecorder (std::shared_ptr<Areas> sink) : areas (std::move (sink)) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { areas->push_back ({ 0, 0, 1 << 20, 1 << 20 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { areas->push_back (area); return true; }
    void releaseResources() override {}

    /** Makes the component visible and records its repaints from now on (the component owns the
        recorder; the returned list stays valid however long either lives). */
    static std::shared_ptr<Areas> attach (juce::Component& component)
    {
        auto sink = std::make_shared<Areas>();
        component.setVisible (true);
        component.setCachedComponentImage (new RepaintRecorder (sink));
        sink->clear();   // installing it repaints the whole component once
        return sink;
    }

private:
    std::shared_ptr<Areas> areas;
};

namespace juce
{
    // Readable rectangles in test failure messages.
    template <typename T>
    void PrintTo (const Rectangle<T>& r, std::ostream* os) { *os << r.toString(); }
}
