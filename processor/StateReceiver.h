#pragma once

namespace kalustra
{
/** A processor that tells its VST3 client whether it took a saved state.

    The framework's VST3 client keeps the host's bypass in a trailer after the processor's own
    state. With a processor that implements this, the client applies that trailer only after the
    processor has taken the state, and answers the host's setState with the outcome: a state the
    processor ignores changes nothing, bypass included, and is reported as not loaded.
*/
struct StateReceiver
{
    virtual ~StateReceiver() = default;

    /** Restores the processor's state from `data`: returns true when it was taken, false when it
        was ignored and every parameter is as it was. */
    virtual bool restoreState (const void* data, int sizeInBytes) = 0;
};
} // namespace kalustra
