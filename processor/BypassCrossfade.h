#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace corla
{

/** The input delayed by a fixed number of samples per channel: what the bypassed path plays, so
    that bypassed audio keeps the latency the plug-in reports. It is fed every input sample,
    processed or bypassed, so it always holds the latest `length` samples of each channel.
*/
struct LatencyDelay
{
    /** Sizes the history for `numChannels` channels of `delayLength` samples and clears it. */
    void prepare (int numChannels, int delayLength)
    {
        length = std::max (0, delayLength);
        history.assign ((size_t) (std::max (0, numChannels) * length), 0.0f);
        scratch.assign ((size_t) length, 0.0f);
    }

    /** out[i] = the input `length` samples before in[i]; `out` may be `in`. */
    void process (int channel, const float* in, float* out, int n) noexcept
    {
        if (length == 0)
        {
            if (out != in)
                std::memmove (out, in, sizeof (float) * (size_t) n);
            return;
        }

        float* h = historyOf (channel);

        if (n >= length)
        {
            std::memcpy (scratch.data(), in + (n - length), sizeof (float) * (size_t) length);
            std::memmove (out + length, in, sizeof (float) * (size_t) (n - length));
            std::memcpy (out, h, sizeof (float) * (size_t) length);
            std::memcpy (h, scratch.data(), sizeof (float) * (size_t) length);
        }
        else if (n > 0)
        {
            std::memcpy (scratch.data(), in, sizeof (float) * (size_t) n);
            std::memcpy (out, h, sizeof (float) * (size_t) n);
            std::memmove (h, h + n, sizeof (float) * (size_t) (length - n));
            std::memcpy (h + (length - n), scratch.data(), sizeof (float) * (size_t) n);
        }
    }

    /** Takes in `n` input samples without producing their delayed copy. */
    void push (int channel, const float* in, int n) noexcept
    {
        if (length == 0 || n <= 0)
            return;

        float* h = historyOf (channel);

        if (n >= length)
        {
            std::memcpy (h, in + (n - length), sizeof (float) * (size_t) length);
        }
        else
        {
            std::memmove (h, h + n, sizeof (float) * (size_t) (length - n));
            std::memcpy (h + (length - n), in, sizeof (float) * (size_t) n);
        }
    }

    float* historyOf (int channel) noexcept { return history.data() + (size_t) (channel * length); }

    int length = 0;
    std::vector<float> history; // per channel the last `length` input samples, oldest first
    std::vector<float> scratch; // room for one channel's newest samples while they are moved
};

/** The weight of the bypassed path against the processed one: 0 processed, 1 bypassed. When the
    host switches between them the weight runs linearly to the other end in `rampLength` samples;
    a switch back during the ramp turns it around where it is. The first setting after prepare
    takes effect at once, since nothing has been heard yet that it could fade from.
*/
struct BypassCrossfade
{
    void prepare (int numRampSamples) noexcept
    {
        rampLength = std::max (1, numRampSamples);
        position = 0;
        bypassed = false;
        settled = false;
    }

    void setBypassed (bool shouldBeBypassed) noexcept
    {
        bypassed = shouldBeBypassed;

        if (! settled)
        {
            position = bypassed ? rampLength : 0;
            settled = true;
        }
    }

    bool isFullyProcessed() const noexcept { return ! bypassed && position == 0; }
    bool isFullyBypassed() const noexcept  { return bypassed && position == rampLength; }

    /** Advances one sample towards the target and returns the bypassed path's weight. */
    float next() noexcept
    {
        position = bypassed ? std::min (position + 1, rampLength) : std::max (position - 1, 0);
        return (float) position / (float) rampLength;
    }

    int rampLength = 1;
    int position = 0;     // 0 .. rampLength: how far the weight has moved towards the bypassed path
    bool bypassed = false;
    bool settled = false; // false until the first setting after prepare
};

/** One sample of the crossfade: the processed and the bypassed path weighted by `weight`, the
    bypassed path's share. A non-finite bypassed sample counts as silence in the mix (the chain
    takes such input as silence too). */
inline float crossfade (float processed, float bypassedSample, float weight) noexcept
{
    const float dry = std::isfinite (bypassedSample) ? bypassedSample : 0.0f;
    return (1.0f - weight) * processed + weight * dry;
}

/** The bypassed path on its own: the delayed input, a non-finite sample as silence. */
inline void copyFinite (const float* source, float* destination, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        destination[i] = std::isfinite (source[i]) ? source[i] : 0.0f;
}

} // namespace corla
