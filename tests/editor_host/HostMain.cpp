// Entry point of the editor hosting test: the main thread runs the message loop like a host's user
// interface thread, and the tests run on a driver thread that hands each user-interface step to it.
#include "BareXServer.h"
#include "HostedBundles.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <thread>

std::vector<juce::File> hostedBundles;

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    for (int i = 1; i < argc; ++i)
        hostedBundles.emplace_back (juce::File::getCurrentWorkingDirectory().getChildFile (argv[i]));

    prepareBareXServer();
    juce::ScopedJuceInitialiser_GUI juce;
    auto* messageManager = juce::MessageManager::getInstance();

    int result = 1;
    std::thread driver ([&]
    {
        result = RUN_ALL_TESTS();
        messageManager->stopDispatchLoop();
    });

    messageManager->runDispatchLoop();
    driver.join();
    return result;
}
