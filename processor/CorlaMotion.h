#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Analysis record written by the processor on the audio thread and read by the editor's timer.

    Every field is atomic. The floats, the scope slots, `active` and `inputClip` use relaxed order;
    the processor stores `writeCount` and increments `sequence` with release order after everything
    else of a publication, and the reader loads both with acquire order before the rest.
*/
struct CorlaMotion
{
    static constexpr std::uint32_t scopeSize = 256;

    std::atomic<bool> active { false };          // set by the editor while it is showing
    std::atomic<float> level { 0.0f };           // 0.7 x RMS + 0.3 x peak of the last scope samples
    std::atomic<float> highRms { 0.0f };         // RMS of the high band over the last chunk
    std::atomic<float> tempoBpm { 0.0f };        // host tempo, 0 when unknown
    std::atomic<float> beatPhase { -1.0f };      // fractional quarter-note position, -1 when not playing
    std::atomic<float> lowRms { 0.0f };          // RMS of the 180 Hz low band
    std::atomic<float> midRms { 0.0f };          // RMS of the 1700 Hz band
    std::atomic<bool> inputClip { false };       // input reached full scale (full edition); cleared by the editor
    std::atomic<std::uint32_t> sequence { 0 };   // incremented as the last step of every publication
    std::atomic<std::uint32_t> writeCount { 0 }; // scope samples ever written
    std::array<std::atomic<float>, scopeSize> scope {}; // ring of decimated input samples, slot = count mod 256

    CorlaMotion() noexcept
    {
        for (auto& s : scope)
            s.store (0.0f, std::memory_order_relaxed);
    }
};
