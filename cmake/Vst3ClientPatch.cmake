# The framework's VST3 client (juce_VST3_Wrapper.cpp), compiled from a copy with guards at the host
# boundary. The installed framework stays untouched: at configure time the wrapper is read from the
# installed module, each change below is applied as an exact text replacement, and the copy is
# written into the build tree, where it replaces the original among the sources of the
# `juce_audio_plugin_client_VST3` target that every edition's bundle compiles.
#
# Each change names what it guards. When the framework's text differs from what a change expects
# (another JUCE version), configuration stops and names the change: check it against the new text.
#
# What the changes guard:
#   - a saved state whose private-data trailer is damaged is ignored instead of read out of bounds;
#   - process() refuses negative counts and processes blocks longer than the prepared maximum in
#     pieces of at most that maximum;
#   - the block size the framework and the processor are prepared for is capped, so memory stays
#     bounded whatever maximum the host announces; bad sample rates are refused;
#   - no exception leaves a host call;
#   - activation, preparation and bus changes never overlap processing;
#   - a state the processor ignores changes nothing, the trailer's bypass included, and setState
#     answers kResultFalse for it;
#   - a non-finite parameter value from the host is ignored, and the controller's text conversions
#     refuse a non-finite value and a text that reads as no finite number;
#   - the editor view keeps its own run-loop registration and never shares an editor with another
#     view (cmake/Vst3ClientEditorLifetime.cmake);
#   - the editor view takes only sizes and scale factors within the editor's limits
#     (cmake/Vst3ClientEditorSize.cmake).

get_target_property(kalustra_juce_modules_dir juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(kalustra_vst3_client_dir "${kalustra_juce_modules_dir}/juce_audio_plugin_client")
set(kalustra_vst3_wrapper "${kalustra_vst3_client_dir}/VST3/juce_VST3_Wrapper.cpp")
set(kalustra_vst3_client_source "${kalustra_vst3_client_dir}/juce_audio_plugin_client_VST3.cpp")
set(kalustra_vst3_copy_dir "${CMAKE_BINARY_DIR}/vst3_client/juce_audio_plugin_client")

if(NOT EXISTS "${kalustra_vst3_wrapper}")
    message(FATAL_ERROR "The framework's VST3 client is not at ${kalustra_vst3_wrapper}")
endif()

# Reconfigure when the installed framework's wrapper changes. file(READ) gives its text with plain
# line feeds (the file has CR LF), which the texts below and the copy use.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${kalustra_vst3_wrapper}")
file(READ "${kalustra_vst3_wrapper}" kalustra_vst3_text)

# Replaces the one occurrence of `old` in the wrapper's text by `new`; stops when `old` is not there
# exactly once.
function(kalustra_vst3_change name old new)
    string(FIND "${kalustra_vst3_text}" "${old}" first)
    string(FIND "${kalustra_vst3_text}" "${old}" last REVERSE)

    if(first EQUAL -1)
        message(FATAL_ERROR "VST3 client change '${name}': the text it replaces is not in ${kalustra_vst3_wrapper}")
    elseif(NOT first EQUAL last)
        message(FATAL_ERROR "VST3 client change '${name}': the text it replaces is in ${kalustra_vst3_wrapper} more than once")
    endif()

    string(REPLACE "${old}" "${new}" changed "${kalustra_vst3_text}")
    set(kalustra_vst3_text "${changed}" PARENT_SCOPE)
endfunction()

#---------------------------------------------------------------------------------------------------
# The copy lives outside the module folder: its relative includes point at the installed module.
string(FIND "${kalustra_vst3_text}" "#include \"../utility/" relative_include)
if(relative_include EQUAL -1)
    message(FATAL_ERROR "VST3 client copy: no relative '../utility/' include in ${kalustra_vst3_wrapper}")
endif()
string(REPLACE "#include \"../utility/" "#include \"${kalustra_vst3_client_dir}/utility/"
       kalustra_vst3_text "${kalustra_vst3_text}")

#---------------------------------------------------------------------------------------------------
kalustra_vst3_change("no exception leaves a host call: helper" [==[
    enum class CallPrepareToPlay { no, yes };
]==] [==[
    enum class CallPrepareToPlay { no, yes };

    // Kalustra: runs the body of a host call so that no exception leaves it; one that escapes is
    // answered with kInternalError.
    template <typename Body>
    static tresult withoutExceptions (Body&& body) noexcept
    {
        try
        {
            return body();
        }
        catch (...)
        {
            return kInternalError;
        }
    }
]==])

kalustra_vst3_change("initialize: no exception leaves it" [==[
    tresult PLUGIN_API initialize (FUnknown* hostContext) override
    {
        if (host != hostContext)
]==] [==[
    tresult PLUGIN_API initialize (FUnknown* hostContext) override
    {
        // Kalustra: serialised against process and without exceptions (see setActive).
        const ScopedLock activationLock (getPluginInstance().getCallbackLock());
        return withoutExceptions ([&] { return initializeUnguarded (hostContext); });
    }

    tresult initializeUnguarded (FUnknown* hostContext)
    {
        if (host != hostContext)
]==])

kalustra_vst3_change("terminate: serialised, no exception leaves it" [==[
    tresult PLUGIN_API terminate() override
    {
        getPluginInstance().releaseResources();
        return kResultTrue;
    }
]==] [==[
    tresult PLUGIN_API terminate() override
    {
        // Kalustra: serialised against process and without exceptions (see setActive).
        const ScopedLock activationLock (getPluginInstance().getCallbackLock());

        return withoutExceptions ([this]
        {
            getPluginInstance().releaseResources();
            return kResultTrue;
        });
    }
]==])

kalustra_vst3_change("setActive: serialised against process, no exception leaves it" [==[
    tresult PLUGIN_API setActive (TBool state) override
    {
        const auto willBeActive = (state != 0);
]==] [==[
    tresult PLUGIN_API setActive (TBool state) override
    {
        // Kalustra: activation and processing never overlap. Preparing and releasing happen under
        // the processor's callback lock, which process() holds for a whole block (see there): a
        // host that deactivates on one thread while another processes waits here for the block to
        // end instead of pulling the processor's buffers from under it.
        const ScopedLock activationLock (getPluginInstance().getCallbackLock());

        try
        {
            return setActiveUnguarded (state);
        }
        catch (...)
        {
            // A preparation that failed part-way leaves the plug-in released and inactive, and
            // processing silent until a later preparation succeeds.
            active = false;
            processingReady = false;
            withoutExceptions ([this] { getPluginInstance().releaseResources(); return kResultOk; });
            return kInternalError;
        }
    }

    tresult setActiveUnguarded (TBool state)
    {
        const auto willBeActive = (state != 0);
]==])

kalustra_vst3_change("state: the private data is read only when it is plain" [==[
    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
]==] [==[
    // Kalustra: true when `data` holds exactly one tree in ValueTree's binary form with a type,
    // properties of plain values (numbers, booleans, text, binary) and no children, as
    // writeJucePrivateStateInformation writes it. The walk checks every count and length against
    // the bytes present and reads nothing beyond them; ValueTree::readFromData trusts the counts it
    // reads (it reserves room for as many children as one claims), so it only gets such data.
    static bool isPlainPrivateData (const char* data, size_t size)
    {
        size_t position = 0;

        const auto readName = [&]
        {
            const auto* end = static_cast<const char*> (std::memchr (data + position, 0, size - position));

            if (end == nullptr || end == data + position)
                return false;

            position = (size_t) (end - data) + 1;
            return true;
        };

        // OutputStream::writeCompressedInt: a byte with the count of little-endian bytes that follow.
        const auto readCount = [&] (size_t& count)
        {
            if (position >= size)
                return false;

            const auto countByte = (uint8) data[position++];
            const auto numBytes = (size_t) (countByte & 0x7f);

            if ((countByte & 0x80) != 0 || numBytes > 4 || numBytes > size - position)
                return false;

            uint32 value = 0;

            for (size_t i = 0; i < numBytes; ++i)
                value |= (uint32) (uint8) data[position + i] << (8 * i);

            position += numBytes;
            count = (size_t) value;
            return value <= (uint32) std::numeric_limits<int>::max();
        };

        size_t numProperties = 0;

        if (! readName() || ! readCount (numProperties))
            return false;

        for (size_t i = 0; i < numProperties; ++i)
        {
            size_t valueSize = 0;

            if (! readName() || ! readCount (valueSize) || valueSize > size - position)
                return false;

            if (valueSize > 0)
            {
                // var::writeToStream's markers and the sizes it writes for them: 1 int, 2 and 3
                // booleans, 4 double, 5 text, 6 int64, 8 binary (7, an array, is not plain).
                const auto marker = data[position];
                const auto plain = (marker == 1 && valueSize == 5)
                                || ((marker == 2 || marker == 3) && valueSize == 1)
                                || ((marker == 4 || marker == 6) && valueSize == 9)
                                || marker == 5 || marker == 8;

                if (! plain)
                    return false;
            }

            position += valueSize;
        }

        size_t numChildren = 0;
        return readCount (numChildren) && numChildren == 0 && position == size;
    }

    void setJucePrivateStateInformation (const void* data, int sizeInBytes)
    {
]==])

kalustra_vst3_change("state: the private-data trailer's length is checked" [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);
                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0)
                    setJucePrivateStateInformation (buffer + size, static_cast<int> (privateDataSize));
]==] [==[
                privateDataSize = ByteOrder::swapIfBigEndian (privateDataSize);

                // Kalustra: the trailer is [int64 0][private data][int64 length][marker]. A length
                // that does not fit in the bytes before it, or private data that is not a plain
                // tree, marks the state as damaged: it is ignored as a whole, as the plug-in
                // ignores any other damaged state, instead of being read out of bounds. The
                // comparison cannot overflow, whatever the length.
                const auto trailerSize = jucePrivDataIdentifierSize + 2 * sizeof (uint64);

                if (size < trailerSize || privateDataSize > size - trailerSize)
                    return;

                size -= privateDataSize + jucePrivDataIdentifierSize + sizeof (uint64);

                if (privateDataSize > 0 && ! isPlainPrivateData (buffer + size, (size_t) privateDataSize))
                    return;

                // Kalustra: applied once the processor has taken the state (see the end).
                if (privateDataSize > 0)
                {
                    privateData = buffer + size;
                    privateDataBytes = static_cast<int> (privateDataSize);
                }
]==])

kalustra_vst3_change("state: the processor's answer, its interface" [==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>
]==] [==[
#include <juce_audio_processors/format_types/juce_VST3Common.h>

// Kalustra: the processor says whether it took a saved state (see setStateInformation).
#include "processor/StateReceiver.h"
]==])

kalustra_vst3_change("state: the trailer's bypass waits for the processor's answer" [==[
    void setStateInformation (const void* data, int sizeAsInt)
    {
        bool unusedState = false;
]==] [==[
    // Kalustra: whether the processor took the last state setStateInformation handed it; setState
    // answers the host with it.
    bool lastStateTaken = false;

    void setStateInformation (const void* data, int sizeAsInt)
    {
        // Kalustra: the trailer's private data (the host's bypass), kept until the processor has
        // answered.
        lastStateTaken = false;
        const char* privateData = nullptr;
        int privateDataBytes = 0;

        bool unusedState = false;
]==])

kalustra_vst3_change("state: applied only when the processor takes it" [==[
        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
    }
]==] [==[
        // Kalustra: a state the processor ignores (damaged, another edition's) changes nothing:
        // the trailer's bypass is applied only once the processor has taken the state.
        if (size > 0)
            lastStateTaken = restoreProcessorState (data, static_cast<int> (size));

        if (lastStateTaken && privateData != nullptr)
            setJucePrivateStateInformation (privateData, privateDataBytes);
    }

    // Kalustra: hands the processor its part of a state; true when it took it. A processor that
    // does not answer (see kalustra::StateReceiver) is taken at its word.
    bool restoreProcessorState (const void* data, int size)
    {
        if (auto* receiver = dynamic_cast<kalustra::StateReceiver*> (pluginInstance))
            return receiver->restoreState (data, size);

        pluginInstance->setStateInformation (data, size);
        return true;
    }
]==])

kalustra_vst3_change("setState: answers whether the state was taken" [==[
        if (state->seek (0, IBStream::kIBSeekSet, nullptr) == kResultTrue)
        {
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return kResultTrue;

            if (readFromUnknownStream (state))
                return kResultTrue;
        }

        return kResultFalse;
]==] [==[
        // Kalustra: a state that was read but not taken (damaged, another edition's) is reported
        // as not loaded, kResultFalse; one that loaded answers kResultOk.
        lastStateTaken = false;

        if (state->seek (0, IBStream::kIBSeekSet, nullptr) == kResultTrue)
        {
            if (! getHostType().isFruityLoops() && readFromMemoryStream (state))
                return lastStateTaken ? kResultOk : kResultFalse;

            if (readFromUnknownStream (state))
                return lastStateTaken ? kResultOk : kResultFalse;
        }

        return kResultFalse;
]==])

kalustra_vst3_change("setState: no exception leaves it" [==[
    tresult PLUGIN_API setState (IBStream* state) override
    {
]==] [==[
    tresult PLUGIN_API setState (IBStream* state) override
    {
        // Kalustra: no exception leaves the call (reading a state allocates as much as the
        // stream holds).
        return withoutExceptions ([&] { return setStateUnguarded (state); });
    }

    tresult setStateUnguarded (IBStream* state)
    {
]==])

kalustra_vst3_change("getState: no exception leaves it" [==[
    tresult PLUGIN_API getState (IBStream* state) override
    {
]==] [==[
    tresult PLUGIN_API getState (IBStream* state) override
    {
        // Kalustra: no exception leaves the call.
        return withoutExceptions ([&] { return getStateUnguarded (state); });
    }

    tresult getStateUnguarded (IBStream* state)
    {
]==])

kalustra_vst3_change("activateBus: serialised against process, no exception leaves it" [==[
    tresult PLUGIN_API activateBus (Vst::MediaType type,
                                    Vst::BusDirection dir,
                                    Steinberg::int32 index,
                                    TBool state) override
    {
]==] [==[
    tresult PLUGIN_API activateBus (Vst::MediaType type,
                                    Vst::BusDirection dir,
                                    Steinberg::int32 index,
                                    TBool state) override
    {
        // Kalustra: re-maps the buses that process() reads: serialised against it (see setActive),
        // and without exceptions.
        const ScopedLock activationLock (getPluginInstance().getCallbackLock());
        return withoutExceptions ([&] { return activateBusUnguarded (type, dir, index, state); });
    }

    tresult activateBusUnguarded (Vst::MediaType type,
                                  Vst::BusDirection dir,
                                  Steinberg::int32 index,
                                  TBool state)
    {
]==])

kalustra_vst3_change("setBusArrangements: serialised against process, no exception leaves it" [==[
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                           Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override
    {
]==] [==[
    tresult PLUGIN_API setBusArrangements (Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                           Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override
    {
        // Kalustra: re-maps the buses that process() reads: serialised against it (see setActive),
        // and without exceptions.
        const ScopedLock activationLock (getPluginInstance().getCallbackLock());
        return withoutExceptions ([&] { return setBusArrangementsUnguarded (inputs, numIns, outputs, numOuts); });
    }

    tresult setBusArrangementsUnguarded (Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                         Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts)
    {
]==])

kalustra_vst3_change("setupProcessing: bad rates refused, serialised, no exception leaves it" [==[
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& newSetup) override
    {
        ScopedInSetupProcessingSetter inSetupProcessingSetter (juceVST3EditController);
]==] [==[
    tresult PLUGIN_API setupProcessing (Vst::ProcessSetup& newSetup) override
    {
        // Kalustra: a sample rate that is not a finite positive number, or a maximum block below
        // one sample, is refused and the previous setup stays.
        if (! (std::isfinite (newSetup.sampleRate) && newSetup.sampleRate > 0.0) || newSetup.maxSamplesPerBlock < 1)
            return kInvalidArgument;

        // Kalustra: serialised against process (see setActive). A setup that throws part-way is
        // refused: the previous setup stays, with processing silent until a preparation succeeds.
        const ScopedLock activationLock (getPluginInstance().getCallbackLock());
        const auto previousSetup = processSetup;
        const auto previousContextRate = processContext.sampleRate;

        try
        {
            return setupProcessingUnguarded (newSetup);
        }
        catch (...)
        {
            processSetup = previousSetup;
            processContext.sampleRate = previousContextRate;
            processingReady = false;
            return kInternalError;
        }
    }

    tresult setupProcessingUnguarded (Vst::ProcessSetup& newSetup)
    {
        ScopedInSetupProcessingSetter inSetupProcessingSetter (juceVST3EditController);
]==])

kalustra_vst3_change("setProcessing: serialised, no exception leaves it" [==[
    tresult PLUGIN_API setProcessing (TBool state) override
    {
        if (! state)
            getPluginInstance().reset();

        return kResultTrue;
    }
]==] [==[
    tresult PLUGIN_API setProcessing (TBool state) override
    {
        // Kalustra: without exceptions; reset() clears what process() uses, so it is serialised
        // against it (see setActive). Some hosts call this on their audio thread: switching on
        // takes no lock.
        return withoutExceptions ([&]
        {
            if (! state)
            {
                const ScopedLock activationLock (getPluginInstance().getCallbackLock());
                getPluginInstance().reset();
            }

            return kResultTrue;
        });
    }
]==])

kalustra_vst3_change("process: bad counts refused, serialised, no exception leaves it" [==[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;
]==] [==[
    tresult PLUGIN_API process (Vst::ProcessData& data) override
    {
        if (pluginInstance == nullptr)
            return kResultFalse;

        // Kalustra: a block with a negative count, or buses it claims but does not give, is
        // refused as a whole: nothing is read or written, its parameter changes included.
        if (data.numSamples < 0 || data.numInputs < 0 || data.numOutputs < 0
            || (data.numInputs > 0 && data.inputs == nullptr)
            || (data.numOutputs > 0 && data.outputs == nullptr))
            return kInvalidArgument;

        const auto anyNegativeChannelCount = [] (const Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses)
        {
            return std::any_of (buses, buses + numBuses, [] (const auto& bus) { return bus.numChannels < 0; });
        };

        if (anyNegativeChannelCount (data.inputs, data.numInputs) || anyNegativeChannelCount (data.outputs, data.numOutputs))
            return kInvalidArgument;

        // Kalustra: activation and processing never overlap. The whole block, remapping included,
        // runs under the processor's callback lock, which everything that prepares, releases or
        // re-maps takes too (see setActive). The lock is only tried: while a host that breaks the
        // call order is preparing on another thread, the block is not waited for but comes out
        // silent; its parameter changes still apply.
        const ScopedTryLock activationLock (pluginInstance->getCallbackLock());

        if (! activationLock.isLocked())
        {
            if (data.inputParameterChanges != nullptr)
                processParameterChanges (*data.inputParameterChanges);

            clearHostOutputs (data);
            return kResultOk;
        }

        // Kalustra: no exception leaves the call; the block comes out silent.
        try
        {
            return processWhileLocked (data);
        }
        catch (...)
        {
            clearHostOutputs (data);
            return kInternalError;
        }
    }

    tresult processWhileLocked (Vst::ProcessData& data)
    {
]==])

kalustra_vst3_change("process: long blocks in pieces" [==[
            if      (processSetup.symbolicSampleSize == Vst::kSample32) processAudio<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processAudio<double> (data);
]==] [==[
            // Kalustra: blocks longer than the prepared maximum go in pieces (processInPieces);
            // after a failed preparation the buffers cannot be used and the block is silent.
            if      (! processingReady)                                 clearHostOutputs (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample32) processInPieces<float>  (data);
            else if (processSetup.symbolicSampleSize == Vst::kSample64) processInPieces<double> (data);
]==])

kalustra_vst3_change("process: long blocks in pieces, helpers" [==[
    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
]==] [==[
    // Kalustra: blocks longer than the prepared maximum. The remapping copies every block through
    // scratch buffers that preparePlugin sized for preparedBlockSize samples, so a longer block is
    // processed as consecutive pieces of at most that many samples over the host's own memory: the
    // output equals what the same audio gives in blocks of the announced size. The block's
    // parameter changes apply before its first piece, as for a block processed whole; the play
    // head moves on with each piece.
    template <typename FloatType>
    struct BlockPieces
    {
        // Fixed room for the moved-on bus and channel pointers, so cutting a block allocates
        // nothing; a host layout larger than this (far beyond any real one) comes out silent.
        static constexpr size_t maxBuses = 16, maxChannels = 256;
        std::array<Vst::AudioBusBuffers, 2 * maxBuses> buses {};
        std::array<FloatType*, maxChannels> channels {};

        // Points the piece's buses at the block's buses, moved on by `start` samples.
        bool pointAt (const Vst::ProcessData& block, Vst::ProcessData& piece, int32 start)
        {
            size_t busCount = 0, channelCount = 0;

            const auto moveOn = [&] (Vst::AudioBusBuffers* hostBuses, int32 numBuses) -> Vst::AudioBusBuffers*
            {
                if ((size_t) numBuses > maxBuses)
                    return nullptr;

                auto* first = buses.data() + busCount;

                for (int32 b = 0; b < numBuses; ++b)
                {
                    auto& bus = buses[busCount++] = hostBuses[b];
                    auto** hostChannels = getAudioBusPointer (detail::Tag<FloatType>{}, hostBuses[b]);

                    if (hostChannels == nullptr)
                        continue;

                    if ((size_t) bus.numChannels > maxChannels - channelCount)
                        return nullptr;

                    auto** pieceChannels = channels.data() + channelCount;

                    for (int32 c = 0; c < bus.numChannels; ++c)
                        pieceChannels[c] = hostChannels[c] != nullptr ? hostChannels[c] + start : nullptr;

                    getAudioBusPointer (detail::Tag<FloatType>{}, bus) = pieceChannels;
                    channelCount += (size_t) bus.numChannels;
                }

                return first;
            };

            piece.inputs = moveOn (block.inputs, block.numInputs);
            piece.outputs = piece.inputs != nullptr ? moveOn (block.outputs, block.numOutputs) : nullptr;
            return piece.outputs != nullptr;
        }
    };

    BlockPieces<float>& getBlockPieces (detail::Tag<float>)    { return floatPieces; }
    BlockPieces<double>& getBlockPieces (detail::Tag<double>)  { return doublePieces; }

    // The play head of a piece that starts `samples` into the block.
    static Vst::ProcessContext movedOn (Vst::ProcessContext context, int32 samples)
    {
        context.projectTimeSamples += samples;

        if ((context.state & Vst::ProcessContext::kContTimeValid) != 0)
            context.continousTimeSamples += samples;

        if (context.sampleRate > 0.0)
        {
            const auto seconds = samples / context.sampleRate;

            if ((context.state & Vst::ProcessContext::kProjectTimeMusicValid) != 0
                && (context.state & Vst::ProcessContext::kTempoValid) != 0)
                context.projectTimeMusic += seconds * context.tempo / 60.0;

            if ((context.state & Vst::ProcessContext::kSystemTimeValid) != 0)
                context.systemTime += (Steinberg::int64) (seconds * 1.0e9);
        }

        return context;
    }

    template <typename FloatType>
    void processInPieces (Vst::ProcessData& data)
    {
        if (data.numSamples <= preparedBlockSize)
        {
            processAudio<FloatType> (data);
            return;
        }

        auto& pieces = getBlockPieces (detail::Tag<FloatType>{});
        const auto blockContext = processContext;

        for (Steinberg::int64 start = 0; start < data.numSamples; start += preparedBlockSize)
        {
            auto piece = data;
            piece.numSamples = (int32) jmin ((Steinberg::int64) preparedBlockSize, data.numSamples - start);

            if (! pieces.pointAt (data, piece, (int32) start))
            {
                clearHostOutputs (data);
                return;
            }

            if (data.processContext != nullptr)
                processContext = movedOn (blockContext, (int32) start);

            processAudio<FloatType> (piece);
        }
    }

    // Kalustra: silence for a block that is not processed: every output channel the host gives.
    static void clearHostOutputs (Vst::ProcessData& data)
    {
        for (int32 b = 0; b < data.numOutputs; ++b)
        {
            auto& bus = data.outputs[b];

            for (int32 c = 0; c < bus.numChannels; ++c)
            {
                if (data.symbolicSampleSize == Vst::kSample64)
                {
                    if (bus.channelBuffers64 != nullptr && bus.channelBuffers64[c] != nullptr)
                        FloatVectorOperations::clear (bus.channelBuffers64[c], data.numSamples);
                }
                else if (bus.channelBuffers32 != nullptr && bus.channelBuffers32[c] != nullptr)
                {
                    FloatVectorOperations::clear (bus.channelBuffers32[c], data.numSamples);
                }
            }
        }
    }

    template <typename FloatType>
    void processAudio (Vst::ProcessData& data)
    {
]==])

kalustra_vst3_change("preparation: capped block size, serialised" [==[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();
]==] [==[
    void preparePlugin (double sampleRate, int bufferSize, CallPrepareToPlay callPrepareToPlay)
    {
        auto& p = getPluginInstance();

        // Kalustra: serialised against process (see setActive).
        const ScopedLock activationLock (p.getCallbackLock());

        // Kalustra: the framework's buffers and the processor are prepared for at most
        // maxPreparedBlockSize samples whatever maximum the host announces, so memory stays
        // bounded; process() cuts longer blocks into pieces. Processing waits until this
        // preparation has finished: one that fails part-way leaves buffers that cannot be used.
        bufferSize = jlimit (1, maxPreparedBlockSize, bufferSize);
        processingReady = false;
]==])

kalustra_vst3_change("preparation: processing ready" [==[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);
    }
]==] [==[
        bufferMapper.updateFromProcessor (p);
        bufferMapper.prepare (bufferSize);

        preparedBlockSize = bufferSize;
        processingReady = true;
    }
]==])

kalustra_vst3_change("members of the guards" [==[
    bool active = false;
]==] [==[
    bool active = false;

    // Kalustra: the block size the last preparation used, at most maxPreparedBlockSize, whether
    // it finished (see preparePlugin), and the room for the pieces of longer blocks.
    static constexpr int maxPreparedBlockSize = 8192;
    int preparedBlockSize = 1;
    bool processingReady = false;
    BlockPieces<float> floatPieces;
    BlockPieces<double> doublePieces;
]==])

#---------------------------------------------------------------------------------------------------
kalustra_vst3_change("parameters: non-finite values from the host's blocks are ignored" [==[
                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
                {
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID))
                        setValueAndNotifyIfChanged (*param, (float) change->value);
                }
]==] [==[
                if (const auto change = getPointFromQueue (paramQueue, numPoints - 1))
                {
                    // Kalustra: a NaN would pass every clamp of the parameters and reach the audio,
                    // the host and the next saved state; an infinity would land on an end of the
                    // range. Either is ignored and the parameter keeps its value. A finite value is
                    // brought into [0, 1] first, as the controller does, so that the conversion to
                    // float cannot make an infinity of it.
                    if (auto* param = comPluginInstance->getParamForVSTParamID (vstParamID); param != nullptr && std::isfinite (change->value))
                        setValueAndNotifyIfChanged (*param, (float) jlimit (0.0, 1.0, change->value));
                }
]==])

kalustra_vst3_change("parameters: non-finite values in the controller are ignored" [==[
        bool setNormalized (Vst::ParamValue v) override
        {
            v = jlimit (0.0, 1.0, v);
]==] [==[
        bool setNormalized (Vst::ParamValue v) override
        {
            // Kalustra: a non-finite value is ignored (see processParameterChanges).
            if (! std::isfinite (v))
                return false;

            v = jlimit (0.0, 1.0, v);
]==])

kalustra_vst3_change("parameters: non-finite program values are ignored" [==[
        bool setNormalized (Vst::ParamValue v) override
        {
            const auto programValue = getProgramValueFromNormalised (v);
]==] [==[
        bool setNormalized (Vst::ParamValue v) override
        {
            // Kalustra: a non-finite value is ignored (see processParameterChanges).
            if (! std::isfinite (v))
                return false;

            const auto programValue = getProgramValueFromNormalised (v);
]==])

kalustra_vst3_change("parameters: setParamNormalized refuses non-finite values" [==[
    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]==] [==[
    // Kalustra: a non-finite value is refused and the parameter keeps its value (its parameter
    // object ignores it too, for the calls that reach it from elsewhere).
    tresult PLUGIN_API setParamNormalized (Vst::ParamID tag, Vst::ParamValue value) override
    {
        if (! std::isfinite (value))
            return kInvalidArgument;

        return EditController::setParamNormalized (tag, value);
    }

    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]==])

kalustra_vst3_change("parameters: a text that reads as no finite number is refused" [==[
        bool fromString (const Vst::TChar* text, Vst::ParamValue& outValueNormalized) const override
        {
            if (! LegacyAudioParameter::isLegacy (&param))
            {
                outValueNormalized = param.getValueForText (getStringFromVstTChars (text));
                return true;
            }

            return false;
        }
]==] [==[
        bool fromString (const Vst::TChar* text, Vst::ParamValue& outValueNormalized) const override
        {
            if (! LegacyAudioParameter::isLegacy (&param))
            {
                // Kalustra: a float parameter reads "nan" as a NaN normalised value. Such a text is
                // refused (getParamValueByString answers kResultFalse) and the host's value is left
                // as it was; every finite result is handed over as before.
                const auto value = param.getValueForText (getStringFromVstTChars (text));

                if (! std::isfinite (value))
                    return false;

                outValueNormalized = value;
                return true;
            }

            return false;
        }
]==])

kalustra_vst3_change("parameters: text conversions refuse non-finite values and missing texts" [==[
    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]==] [==[
    // Kalustra: a non-finite value has no text; the host is told so instead of receiving "nan".
    // A missing buffer for the text (or a missing text, below) is refused instead of written to or
    // read as an empty text, which reads as 0.
    tresult PLUGIN_API getParamStringByValue (Vst::ParamID tag, Vst::ParamValue valueNormalized, Vst::String128 string) override
    {
        if (string == nullptr)
            return kInvalidArgument;

        if (! std::isfinite (valueNormalized))
            return kResultFalse;

        return EditController::getParamStringByValue (tag, valueNormalized, string);
    }

    tresult PLUGIN_API getParamValueByString (Vst::ParamID tag, Vst::TChar* string, Vst::ParamValue& valueNormalized) override
    {
        if (string == nullptr)
            return kInvalidArgument;

        return EditController::getParamValueByString (tag, string, valueNormalized);
    }

    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
]==])

# The editor view's changes.
include("${CMAKE_CURRENT_LIST_DIR}/Vst3ClientEditorLifetime.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/Vst3ClientEditorSize.cmake")

#---------------------------------------------------------------------------------------------------
# Written only when changed, so a reconfigure does not rebuild every bundle.
file(WRITE "${CMAKE_BINARY_DIR}/vst3_client/juce_VST3_Wrapper.cpp.new"
"// Generated by cmake/Vst3ClientPatch.cmake from ${kalustra_vst3_wrapper}: the framework's VST3 client
// with the changes marked \"Kalustra\". Do not edit; change the CMake module.
${kalustra_vst3_text}")
configure_file("${CMAKE_BINARY_DIR}/vst3_client/juce_VST3_Wrapper.cpp.new"
               "${kalustra_vst3_copy_dir}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)

file(READ "${kalustra_vst3_client_source}" kalustra_vst3_client_text)
string(FIND "${kalustra_vst3_client_text}" "#include \"VST3/juce_VST3_Wrapper.cpp\"" wrapper_include)
if(wrapper_include EQUAL -1)
    message(FATAL_ERROR "VST3 client copy: ${kalustra_vst3_client_source} no longer includes VST3/juce_VST3_Wrapper.cpp")
endif()
configure_file("${kalustra_vst3_client_source}" "${kalustra_vst3_copy_dir}/juce_audio_plugin_client_VST3.cpp" COPYONLY)

# The bundles compile the copy instead of the original.
get_target_property(kalustra_vst3_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND kalustra_vst3_sources "${kalustra_vst3_client_source}" original_index)
if(original_index EQUAL -1)
    message(FATAL_ERROR "VST3 client copy: ${kalustra_vst3_client_source} is not among the sources of "
                        "juce_audio_plugin_client_VST3 (${kalustra_vst3_sources})")
endif()
list(REMOVE_AT kalustra_vst3_sources ${original_index})
list(APPEND kalustra_vst3_sources "${kalustra_vst3_copy_dir}/juce_audio_plugin_client_VST3.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${kalustra_vst3_sources}")
