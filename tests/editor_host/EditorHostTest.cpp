// Opens, resizes and closes the plug-in's editor through the VST3 view interface, as a host does,
// fifty times in a row while another thread keeps processing audio.
#include "HostedBundles.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
    constexpr int openings = 50;

    /** Runs a function on the message thread and waits for it. */
    template <typename Fn>
    void onMessageThread (Fn&& fn)
    {
        juce::MessageManager::getInstance()->callFunctionOnMessageThread (
            [] (void* context) -> void* { (*static_cast<Fn*> (context))(); return nullptr; }, &fn);
    }

    /** Lets the message loop run (window mapping, the editor's timer) for a while. */
    void settle (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

    /** Waits until the message loop has caught up: three queued calls in a row, 20 ms apart, each
        handled within 10 ms of being posted.

        The framework's window embedding answers a configure event of the plug-in's window with a
        queued call that holds a raw pointer to the embedding. A host that closes the editor while
        such a call is still queued has it run on a deleted object. Resizing makes such events, so
        the editor is closed only once the loop is idle again, long after the last resize. */
    void waitUntilIdle()
    {
        const auto deadline = juce::Time::getMillisecondCounterHiRes() + 5000.0;
        int quick = 0;

        while (quick < 3 && juce::Time::getMillisecondCounterHiRes() < deadline)
        {
            auto handled = std::make_shared<juce::WaitableEvent>();
            const auto posted = juce::Time::getMillisecondCounterHiRes();
            juce::MessageManager::callAsync ([handled] { handled->signal(); });
            handled->wait (-1);
            quick = juce::Time::getMillisecondCounterHiRes() - posted < 10.0 ? quick + 1 : 0;
            settle (20);
        }
    }

    /** Feeds the instance a 220 Hz tone, block by block, at roughly real-time pace. */
    class AudioThread
    {
    public:
        explicit AudioThread (juce::AudioPluginInstance& p) : plugin (p), thread ([this] { run(); }) {}

        ~AudioThread()
        {
            stop = true;
            thread.join();
        }

        int blocks() const { return blocksDone.load(); }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double phase = 0.0;

            while (! stop)
            {
                for (int i = 0; i < blockSize; ++i)
                {
                    const auto v = (float) (0.5 * std::sin (phase));
                    phase += juce::MathConstants<double>::twoPi * 220.0 / sampleRate;
                    buffer.setSample (0, i, v);
                    buffer.setSample (1, i, v);
                }

                plugin.processBlock (buffer, midi);
                ++blocksDone;
                std::this_thread::sleep_for (std::chrono::microseconds ((int) (1.0e6 * blockSize / sampleRate)));
            }
        }

        juce::AudioPluginInstance& plugin;
        std::atomic<bool> stop { false };
        std::atomic<int> blocksDone { 0 };
        std::thread thread;
    };

    struct Expected
    {
        juce::String name;
        int width, height;          // opening size
        int minWidth, minHeight;
        int maxWidth, maxHeight;
        int inWidth, inHeight;      // a size inside the limits, at the fixed ratio
    };

    Expected expectedFor (const juce::String& name)
    {
        if (name == "Senvo Kalustra Corla Master")
            return { name, 1200, 400, 820, 273, 1920, 640, 900, 300 };
        return { name, 330, 440, 240, 320, 660, 880, 450, 600 };
    }

    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& bundle, juce::String& error)
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;

        onMessageThread ([&]
        {
            juce::VST3PluginFormat format;
            juce::OwnedArray<juce::PluginDescription> types;
            format.findAllTypesForFile (types, bundle.getFullPathName());

            if (types.isEmpty())
            {
                error = "no plug-in in " + bundle.getFullPathName();
                return;
            }

            instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
        });

        return instance;
    }

    void openResizeAndClose (juce::AudioPluginInstance& plugin, const Expected& expected)
    {
        std::unique_ptr<juce::Component> window;
        juce::AudioProcessorEditor* editor = nullptr;

        onMessageThread ([&]
        {
            editor = plugin.createEditorIfNeeded();
            ASSERT_NE (editor, nullptr);

            window = std::make_unique<juce::Component> ("host window");
            window->setOpaque (true);
            window->addAndMakeVisible (editor);
            window->setSize (editor->getWidth(), editor->getHeight());
            window->addToDesktop (juce::ComponentPeer::windowIsTemporary);
            window->setVisible (true);
            window->toFront (false);
        });

        ASSERT_NE (editor, nullptr);
        settle (40);

        onMessageThread ([&]
        {
            EXPECT_TRUE (editor->isShowing());
            EXPECT_EQ (editor->getWidth(), expected.width);
            EXPECT_EQ (editor->getHeight(), expected.height);

            // A size inside the limits is taken as it is ...
            editor->setSize (expected.inWidth, expected.inHeight);
            EXPECT_EQ (editor->getWidth(), expected.inWidth);
            EXPECT_EQ (editor->getHeight(), expected.inHeight);

            // ... requests outside them come back constrained by the plug-in.
            editor->setSize (expected.maxWidth * 2, expected.maxHeight * 2);
            EXPECT_EQ (editor->getWidth(), expected.maxWidth);
            EXPECT_EQ (editor->getHeight(), expected.maxHeight);

            // The smallest size keeps the fixed ratio, so it may lie a pixel above the minimum.
            editor->setSize (expected.minWidth / 2, expected.minHeight / 2);
            EXPECT_GE (editor->getWidth(), expected.minWidth);
            EXPECT_LE (editor->getWidth(), expected.minWidth + 3);
            EXPECT_GE (editor->getHeight(), expected.minHeight);
            EXPECT_LE (editor->getHeight(), expected.minHeight + 1);
        });

        settle (100);
        waitUntilIdle();

        onMessageThread ([&]
        {
            delete editor;
            window.reset();
            EXPECT_EQ (plugin.getActiveEditor(), nullptr);
        });
    }
}

TEST (EditorHost, OpensResizesAndClosesFiftyTimesWhileAudioRuns)
{
    ASSERT_FALSE (hostedBundles.empty()) << "pass the plug-in bundles to host on the command line";

    for (const auto& bundle : hostedBundles)
    {
        SCOPED_TRACE (bundle.getFullPathName().toStdString());
        juce::String error;
        auto plugin = load (bundle, error);
        ASSERT_NE (plugin, nullptr) << error;

        const auto expected = expectedFor (plugin->getName());
        SCOPED_TRACE (expected.name.toStdString());

        onMessageThread ([&]
        {
            plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            plugin->prepareToPlay (sampleRate, blockSize);
        });

        {
            AudioThread audio (*plugin);

            for (int i = 0; i < openings && ! testing::Test::HasFatalFailure(); ++i)
            {
                SCOPED_TRACE (i);
                openResizeAndClose (*plugin, expected);
            }

            EXPECT_GT (audio.blocks(), openings);
        }

        onMessageThread ([&]
        {
            plugin->releaseResources();
            plugin.reset();
        });
    }
}
