// How long a host waits on the costliest saved states: IComponent::setState followed by the
// controller's setComponentState (as a host restoring a session calls them), then getState, through
// a built bundle. A timed run, not a test: it prints, per state, the host's answer, the median and
// the largest time of each call over fresh instances, the size saved back, and how much the
// process's resident memory grew over the run.
//
//   state_load_timing [--plugin <bundle.vst3>]... [--repeat N]
//
// Without --plugin it times the Attack and full-edition bundles of this tree. The states are a
// real saved state, the costliest shapes within the state check's bounds, and the costliest shapes
// within the wider bounds earlier builds accepted (which this build ignores); point --plugin at an
// earlier build's bundle to time those there.

#include "HostTestBundles.h"
#include "RawVst3Host.h"
#include "tests/support/StateTexts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace kalustra::test::statetexts;

namespace
{
    using Clock = std::chrono::steady_clock;

    double millisecondsSince (Clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
    }

    double median (std::vector<double> values)
    {
        std::sort (values.begin(), values.end());
        return values[values.size() / 2];
    }

    const char* answer (Steinberg::tresult result)
    {
        return result == Steinberg::kResultOk ? "loaded" : result == Steinberg::kResultFalse ? "ignored" : "error";
    }

    /** Times `repeat` loads of `make (round)` into fresh instances of `module`, each followed by a save. */
    void timeState (rawvst3::Module& module, const std::string& name, const std::function<std::string (int)>& make,
                    const SavedState& framing, int repeat)
    {
        std::vector<double> loads, saves;
        Steinberg::tresult result = Steinberg::kResultFalse;
        std::size_t textBytes = 0, savedBytes = 0;
        const auto residentBefore = rawvst3::residentBytes();

        for (int round = 0; round < repeat; ++round)
        {
            const auto state = framing.with (make (round));
            textBytes = state.size();
            rawvst3::Instance plugin (module);

            auto start = Clock::now();
            result = plugin.setState (state);
            loads.push_back (millisecondsSince (start));

            start = Clock::now();
            savedBytes = plugin.getState().size();
            saves.push_back (millisecondsSince (start));
        }

        const auto growth = (double) (rawvst3::residentBytes() - residentBefore) / (1024.0 * 1024.0);
        std::printf ("  %-62s %8.1f KiB  %-7s  load %8.2f ms (max %8.2f)  save %7.2f ms (max %7.2f)  saved %8.1f KiB  memory %+6.1f MiB\n",
                     name.c_str(), (double) textBytes / 1024.0, answer (result), median (loads),
                     *std::max_element (loads.begin(), loads.end()), median (saves),
                     *std::max_element (saves.begin(), saves.end()), (double) savedBytes / 1024.0, growth);
    }

    void timeBundle (const std::string& bundle, int repeat)
    {
        rawvst3::Module module (bundle);

        if (! module.error().empty())
        {
            std::printf ("%s: %s\n", bundle.c_str(), module.error().c_str());
            return;
        }

        const auto framing = SavedState::of (rawvst3::Instance (module).getState());
        const auto root = framing.root(), id = framing.firstId();
        std::printf ("%s (root %s, parameter %s), %d fresh instances per state\n", bundle.c_str(), root.c_str(), id.c_str(), repeat);

        timeState (module, "a saved state", [&] (int) { return framing.text; }, framing, repeat);

        std::printf (" at the bounds of this build's state check:\n");
        for (const auto& shape : atTheBounds (root, id))
            timeState (module, shape.name, [&] (int) { return shape.text; }, framing, repeat);

        std::printf (" at the bounds earlier builds accepted (attribute names new in every round):\n");
        const auto earlier = earlierWorst (root, id);
        for (std::size_t k = 0; k < earlier.size(); ++k)
            timeState (module, earlier[k].name, [&] (int round) { return earlierWorst (root, id, round + 1)[k].text; },
                       framing, repeat);
    }
}

int main (int argc, char** argv)
{
    std::vector<std::string> plugins;
    int repeat = 7;

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];

        if (arg == "--plugin" && i + 1 < argc)      plugins.emplace_back (argv[++i]);
        else if (arg == "--repeat" && i + 1 < argc) repeat = std::max (1, std::atoi (argv[++i]));
        else
        {
            std::fprintf (stderr, "usage: state_load_timing [--plugin <bundle.vst3>]... [--repeat N]\n");
            return 2;
        }
    }

    if (plugins.empty())
        for (const auto* built : { bundles::Attack, bundles::CorlaMaster })
            if (*built != 0)
                plugins.emplace_back (built);

    for (const auto& plugin : plugins)
        timeBundle (plugin, repeat);

    return 0;
}
