// Entry point of the raw view tests: the bundles to host come on the command line; the main thread
// is the host's user-interface thread (it makes every view call and serves the run loops).
#include "BareXServer.h"
#include "ViewHost.h"

#include <gtest/gtest.h>

#include <cstdio>

std::vector<rawvst3::Module*>& viewhost::modules()
{
    // Never destroyed, like the modules it holds (see main).
    static auto* opened = new std::vector<rawvst3::Module*>();
    return *opened;
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    prepareBareXServer();

    if (! viewhost::X::init())
    {
        std::fprintf (stderr, "no X display: run under xvfb-run\n");
        return 1;
    }

    for (int i = 1; i < argc; ++i)
    {
        // Opened for the whole run and never closed: the plug-in's framework keeps threads and
        // display connections until the process ends.
        auto* module = new rawvst3::Module (argv[i]);

        if (! module->error().empty())
        {
            std::fprintf (stderr, "%s: %s\n", argv[i], module->error().c_str());
            return 1;
        }

        viewhost::modules().push_back (module);
    }

    return RUN_ALL_TESTS();
}
