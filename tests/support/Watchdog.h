#pragma once

// A watchdog for tests that hand untrusted input to code that might hang on it: while armed, it ends
// the program (printing what it was given) once `limit` has passed, so a hang fails the test run
// instead of blocking it.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace kalustra::test
{
/** Ends the program, naming the input, when one input takes longer than `limit` to handle. */
class Watchdog
{
public:
    explicit Watchdog (std::chrono::seconds limitIn) : limit (limitIn), thread ([this] { watch(); }) {}

    ~Watchdog()
    {
        stopping = true;
        thread.join();
    }

    void arm (const std::string& description)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        current = description;
        started = std::chrono::steady_clock::now();
        armed = true;
    }

    void disarm() { const std::lock_guard<std::mutex> lock (mutex); armed = false; }

private:
    void watch()
    {
        while (! stopping)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            const std::lock_guard<std::mutex> lock (mutex);

            if (armed && std::chrono::steady_clock::now() - started > limit)
            {
                std::cerr << "watchdog: an input took more than " << limit.count() << " s: " << current << std::endl;
                std::abort();
            }
        }
    }

    std::chrono::seconds limit;
    std::mutex mutex;
    std::string current;
    std::chrono::steady_clock::time_point started;
    bool armed = false;
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace kalustra::test
