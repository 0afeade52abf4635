/*
 * Loads a VST3 bundle on Linux and plays the host for it without a host framework. Module opens
 * the shared library and holds its factory; Instance creates the component and controller from
 * that factory, connects them and passes setup, audio, parameters and state between them. The
 * small classes before them are the host-side objects a plug-in calls back into: streams,
 * parameter queues, the application and the component handler. Instances must be gone before their
 * Module, because its destructor unloads the code they run.
 */
#include "RawVst3Host.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <unistd.h>

namespace rawvst3
{
using namespace Steinberg;

namespace
{
    bool sameIid (const TUID a, const TUID b) { return std::memcmp (a, b, sizeof (TUID)) == 0; }

    // Completes a successful queryInterface. The reference is added for the caller, who has to
    // release it.
    template <typename Interface>
    tresult answer (Interface* self, void** obj)
    {
        self->addRef();
        *obj = self;
        return kResultOk;
    }

    // Gives null for a null object as well as for a refused interface, so callers need one check.
    // A non-null result carries its own reference and needs its own release.
    template <typename Interface>
    Interface* queryFrom (FUnknown* object, const TUID iid)
    {
        void* result = nullptr;
        return object != nullptr && object->queryInterface (iid, &result) == kResultOk ? static_cast<Interface*> (result)
                                                                                       : nullptr;
    }

    // Takes the pointer by reference so that the owner's copy becomes null and a second call does
    // nothing.
    template <typename Interface>
    void releaseAndClear (Interface*& object)
    {
        if (object != nullptr)
            object->release();

        object = nullptr;
    }
}

std::string toAscii (const Vst::TChar* text)
{
    std::string result;

    // Works per UTF-16 unit, so a character outside the basic plane turns into two question marks.
    // Null text gives an empty string.
    for (; text != nullptr && *text != 0; ++text)
        result += *text < 128 ? (char) *text : '?';

    return result;
}

long long residentBytes()
{
    long long pages = 0, resident = 0;

    if (auto* file = std::fopen ("/proc/self/statm", "r"))
    {
        // The second number in statm is the resident size in pages, hence the multiplication by
        // the page size below: 1000 pages of 4096 bytes give 4096000. If the file cannot be opened
        // or parsed, the result is 0.
        if (std::fscanf (file, "%lld %lld", &pages, &resident) != 2)
            resident = 0;

        std::fclose (file);
    }

    return resident * sysconf (_SC_PAGESIZE);
}

//==============================================================================
tresult PLUGIN_API MemoryStream::queryInterface (const TUID iid, void** obj)
{
    // The cast picks one base explicitly, since the object is both an IBStream and an
    // ISizeableStream and the caller needs the pointer of the interface it asked for.
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, IBStream_iid))
        return answer (static_cast<IBStream*> (this), obj);

    // With sizeable off the stream denies this interface, so a plug-in can be tried against a host
    // stream that cannot report its size.
    if (sizeable && sameIid (iid, ISizeableStream_iid))
        return answer (static_cast<ISizeableStream*> (this), obj);

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    // The cursor may stand beyond the end after a seek or a shrink; the lower bound of 0 turns
    // that into an empty read.
    const auto available = std::max<int64> (0, (int64) bytes.size() - cursor);
    // A request beyond the end is shortened rather than refused: with 10 bytes and the cursor at
    // 8, asking for 4 copies 2 and still returns kResultOk. The caller learns of it through
    // numBytesRead. A negative request counts as 0.
    const auto count = std::clamp<int64> (numBytes, 0, available);

    if (count > 0)
        std::memcpy (buffer, bytes.data() + cursor, (size_t) count);

    cursor += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    if (numBytes < 0 || (numBytes > 0 && buffer == nullptr))
        return kInvalidArgument;

    // Writing overwrites from the cursor and grows the buffer when needed. With 4 bytes and the
    // cursor at 6, writing 2 resizes to 8 and leaves bytes 4 and 5 as zero.
    const auto end = (size_t) cursor + (size_t) numBytes;

    if (end > bytes.size())
        bytes.resize (end);

    if (numBytes > 0)
        std::memcpy (bytes.data() + cursor, buffer, (size_t) numBytes);

    cursor = (int64) end;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    // An unknown mode also lands on the end position here, but the check below rejects it before
    // the cursor moves.
    const auto base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? cursor : (int64) bytes.size();

    // Positions before the start are refused, positions past the end are allowed. On a 10-byte
    // stream, -4 from the end gives 6, while -11 fails and leaves the cursor alone.
    if (mode < kIBSeekSet || mode > kIBSeekEnd || base + pos < 0)
        return kInvalidArgument;

    cursor = base + pos;

    if (result != nullptr)
        *result = cursor;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = cursor;
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    size = (int64) bytes.size();
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    // The cursor stays where it was, so after a shrink it can lie past the end; new bytes from
    // growing are zero.
    bytes.resize ((size_t) size);
    return kResultOk;
}

//==============================================================================
tresult PLUGIN_API ParamValueQueue::queryInterface (const TUID iid, void** obj)
{
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IParamValueQueue_iid))
        return answer (static_cast<Vst::IParamValueQueue*> (this), obj);

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ParamValueQueue::getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value)
{
    // Also covers the empty queue: asking for the last point then means index -1, which is refused
    // without touching the outputs.
    if (index < 0 || index >= (int32) points.size())
        return kInvalidArgument;

    sampleOffset = points[(size_t) index].first;
    value = points[(size_t) index].second;
    return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index)
{
    // Points are kept in the order they were added and are not sorted by offset, so the last index
    // is the latest addition.
    index = (int32) points.size();
    points.emplace_back (sampleOffset, value);
    return kResultTrue;
}

//==============================================================================
void ParameterChanges::set (Vst::ParamID id, double normalisedValue)
{
    int32 index = 0;

    // The change applies from the first sample of the block. Setting the same ID to 0.2 and then
    // 0.7 leaves two points in one queue, and Instance::process gives the controller 0.7. The
    // variable index is reused for the point's position.
    if (auto* queue = addParameterData (id, index))
        queue->addPoint (0, normalisedValue, index);
}

tresult PLUGIN_API ParameterChanges::queryInterface (const TUID iid, void** obj)
{
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IParameterChanges_iid))
        return answer (static_cast<Vst::IParameterChanges*> (this), obj);

    *obj = nullptr;
    return kNoInterface;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData (int32 index)
{
    // The pointer stays owned by this object, so a plug-in may use it during the call but must not
    // delete it.
    return index >= 0 && index < (int32) queues.size() ? queues[(size_t) index].get() : nullptr;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData (const Vst::ParamID& id, int32& index)
{
    // An ID that already has a queue gets that queue back, which keeps one queue per parameter.
    for (size_t i = 0; i < queues.size(); ++i)
    {
        if (queues[i]->getParameterId() == id)
        {
            index = (int32) i;
            return queues[i].get();
        }
    }

    index = (int32) queues.size();
    // Queues are held through unique_ptr, so pointers given out earlier stay valid when the vector
    // grows.
    queues.push_back (std::make_unique<ParamValueQueue> (id));
    return queues.back().get();
}

//==============================================================================
tresult PLUGIN_API HostApplication::queryInterface (const TUID iid, void** obj)
{
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IHostApplication_iid))
        return answer (static_cast<Vst::IHostApplication*> (this), obj);

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API HostApplication::getName (Vst::String128 name)
{
    const char* text = "Raw VST3 host";
    size_t i = 0;

    for (; text[i] != 0; ++i)
        name[i] = (Vst::TChar) text[i];

    // The text has 13 characters, so with its terminator it fits well within the 128 units of
    // String128.
    name[i] = 0;
    return kResultOk;
}

tresult PLUGIN_API HostApplication::createInstance (TUID, TUID, void** obj)
{
    // The component and the controller are connected directly, so no messages are needed.
    *obj = nullptr;
    return kResultFalse;
}

//==============================================================================
tresult PLUGIN_API ComponentHandler::queryInterface (const TUID iid, void** obj)
{
    if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IComponentHandler_iid))
        return answer (static_cast<Vst::IComponentHandler*> (this), obj);

    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ComponentHandler::restartComponent (int32 flags)
{
    // The lock lets a plug-in report a restart from one thread while a test counts on another.
    const std::lock_guard<std::mutex> guard (lock);
    restarts.push_back (flags);
    return kResultOk;
}

int ComponentHandler::restartsWith (int32 flags) const
{
    const std::lock_guard<std::mutex> guard (lock);
    // Counts calls that share at least one bit with flags: for recorded values 1, 6 and 4, asking
    // for 4 gives 2.
    return (int) std::count_if (restarts.begin(), restarts.end(), [flags] (int32 f) { return (f & flags) != 0; });
}

//==============================================================================
Module::Module (const std::string& bundlePath)
{
    auto name = bundlePath;

    // Trailing slashes would leave the last path component empty. For "/out/Attack.vst3/" the
    // steps give "Attack.vst3" and then "Attack". A path without a slash works too, since npos + 1
    // wraps to 0.
    while (! name.empty() && name.back() == '/')
        name.pop_back();

    name = name.substr (name.find_last_of ('/') + 1);
    name = name.substr (0, name.rfind (".vst3"));

    const auto library = bundlePath + "/Contents/x86_64-linux/" + name + ".so";
    // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a test. RTLD_LOCAL
    // keeps the symbols of several open bundles apart, as they export the same entry point names.
    handle = dlopen (library.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (handle == nullptr)
    {
        failure = std::string ("dlopen failed: ") + dlerror();
        return;
    }

    auto moduleEntry = reinterpret_cast<bool (*) (void*)> (dlsym (handle, "ModuleEntry"));
    moduleExit = reinterpret_cast<bool (*)()> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<IPluginFactory* (*)()> (dlsym (handle, "GetPluginFactory"));

    if (moduleEntry == nullptr || moduleExit == nullptr || getFactory == nullptr)
    {
        failure = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
        // The destructor calls moduleExit if it is set, so it is cleared on the paths where
        // ModuleEntry has not succeeded. The library handle is kept and still gets closed.
        moduleExit = nullptr;
        return;
    }

    if (! moduleEntry (handle))
    {
        failure = "ModuleEntry failed";
        moduleExit = nullptr;
        return;
    }

    // Asked for after ModuleEntry has succeeded. If it returns null, moduleExit stays set, because
    // the entry call still needs its counterpart.
    pluginFactory = getFactory();

    if (pluginFactory == nullptr)
        failure = "GetPluginFactory returned null";
}

Module::~Module()
{
    // The factory's code lives in the library, so it is released before ModuleExit, and the
    // library is closed last.
    releaseAndClear (pluginFactory);

    if (moduleExit != nullptr)
        moduleExit();

    if (handle != nullptr)
        dlclose (handle);
}

bool Module::findClass (const char* category, TUID cid) const
{
    if (pluginFactory == nullptr)
        return false;

    for (int32 i = 0; i < pluginFactory->countClasses(); ++i)
    {
        PClassInfo info {};

        // The first class in the category wins. When none matches, cid is left as the caller
        // passed it.
        if (pluginFactory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, category) == 0)
        {
            std::memcpy (cid, info.cid, sizeof (TUID));
            return true;
        }
    }

    return false;
}

//==============================================================================
Instance::Instance (Module& module)
{
    auto* factory = module.factory();
    TUID componentCid {};

    if (factory == nullptr || ! module.findClass (kVstAudioEffectClass, componentCid))
    {
        failure = "no audio module class in the factory";
        return;
    }

    void* object = nullptr;

    if (factory->createInstance (componentCid, Vst::IComponent_iid, &object) != kResultOk || object == nullptr)
    {
        failure = "cannot create the component";
        return;
    }

    comp = static_cast<Vst::IComponent*> (object);

    if (comp->initialize (&host) != kResultOk)
    {
        failure = "the component refused initialize";
        return;
    }

    // This is a second reference to the component, released separately from comp.
    proc = queryFrom<Vst::IAudioProcessor> (comp, Vst::IAudioProcessor_iid);

    if (proc == nullptr)
    {
        failure = "the component has no IAudioProcessor";
        return;
    }

    TUID controllerCid {};

    // The controller is created as an object of its own, from the class ID the component names.
    if (comp->getControllerClassId (controllerCid) != kResultOk)
    {
        failure = "the component names no controller";
        return;
    }

    object = nullptr;

    if (factory->createInstance (controllerCid, Vst::IEditController_iid, &object) != kResultOk || object == nullptr)
    {
        failure = "cannot create the controller";
        return;
    }

    edit = static_cast<Vst::IEditController*> (object);

    if (edit->initialize (&host) != kResultOk)
    {
        failure = "the controller refused initialize";
        return;
    }

    // From here on the controller can report restarts, which componentHandler records.
    edit->setComponentHandler (&componentHandler);

    componentPoint = queryFrom<Vst::IConnectionPoint> (comp, Vst::IConnectionPoint_iid);
    controllerPoint = queryFrom<Vst::IConnectionPoint> (edit, Vst::IConnectionPoint_iid);

    if (componentPoint == nullptr || controllerPoint == nullptr)
    {
        failure = "component or controller has no IConnectionPoint";
        return;
    }

    // Each side needs the other's connection point to send to it, so the link is made in both
    // directions.
    componentPoint->connect (controllerPoint);
    controllerPoint->connect (componentPoint);

    // Hosts switch on the buses the plug-in marks active by default before they process.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
    {
        for (int32 bus = 0; bus < comp->getBusCount (Vst::kAudio, direction); ++bus)
        {
            Vst::BusInfo info {};

            if (comp->getBusInfo (Vst::kAudio, direction, bus, info) == kResultOk
                && (info.flags & Vst::BusInfo::kDefaultActive) != 0)
                comp->activateBus (Vst::kAudio, direction, bus, 1);
        }
    }

    // As a host does after creating both halves: the controller learns the component's state.
    MemoryStream state;

    if (comp->getState (&state) == kResultOk)
    {
        // After getState the cursor stands behind the last byte written; without the rewind the
        // controller would read nothing.
        state.seek (0, IBStream::kIBSeekSet, nullptr);
        edit->setComponentState (&state);
    }
}

// Takes things down in reverse: processing stops, the two halves are separated, and then the
// controller and the component are terminated and released. The null checks let it clean up after
// a constructor that returned early.
Instance::~Instance()
{
    if (active && comp != nullptr)
        comp->setActive (false);

    // Disconnecting comes before any release, while both points are still alive to be passed to
    // each other.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        componentPoint->disconnect (controllerPoint);
        controllerPoint->disconnect (componentPoint);
    }

    releaseAndClear (componentPoint);
    releaseAndClear (controllerPoint);

    if (edit != nullptr)
        edit->terminate();

    releaseAndClear (edit);
    // Dropped before the component is terminated, so that comp is the last reference held here.
    releaseAndClear (proc);

    if (comp != nullptr)
        comp->terminate();

    releaseAndClear (comp);
}

// Belongs before setActive (true), as VST3 expects the setup to change while the component is
// inactive.
tresult Instance::setupProcessing (double sampleRate, int32 maxSamplesPerBlock, int32 sampleSize, int32 processMode)
{
    Vst::ProcessSetup setup {};
    setup.processMode = processMode;
    setup.symbolicSampleSize = sampleSize;
    setup.maxSamplesPerBlock = maxSamplesPerBlock;
    setup.sampleRate = sampleRate;
    return proc->setupProcessing (setup);
}

tresult Instance::setActive (bool shouldBeActive)
{
    const auto result = comp->setActive (shouldBeActive ? 1 : 0);

    // Recorded on success alone, so the destructor deactivates a component that really was
    // activated.
    if (result == kResultOk)
        active = shouldBeActive;

    return result;
}

tresult Instance::setProcessing (bool processing)
{
    return proc->setProcessing (processing ? 1 : 0);
}

// Sends one block to the processor without telling the controller about the changes; process adds
// that part.
tresult Instance::processComponent (const std::vector<float*>& inputs, const std::vector<float*>& outputs, int32 numSamples,
                                    Vst::IParameterChanges* changes, Vst::ProcessContext* context)
{
    // The bus structures want a writable array of channel pointers, which the const vectors cannot
    // give. The copies live until process returns, and the samples themselves are not copied.
    auto inputChannels = inputs;
    auto outputChannels = outputs;

    Vst::AudioBusBuffers inputBus {};
    inputBus.numChannels = (int32) inputChannels.size();
    inputBus.channelBuffers32 = inputChannels.data();

    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = (int32) outputChannels.size();
    outputBus.channelBuffers32 = outputChannels.data();

    Vst::ProcessData data {};
    data.processMode = Vst::kRealtime;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = numSamples;
    // No channels at all is a parameter flush: no buses, as hosts send it.
    const auto hasAudio = ! inputs.empty() || ! outputs.empty();
    data.numInputs = hasAudio ? 1 : 0;
    data.numOutputs = hasAudio ? 1 : 0;
    data.inputs = hasAudio ? &inputBus : nullptr;
    data.outputs = hasAudio ? &outputBus : nullptr;
    data.inputParameterChanges = changes;
    data.processContext = context;
    return proc->process (data);
}

tresult Instance::process (const std::vector<float*>& inputs, const std::vector<float*>& outputs, int32 numSamples,
                           Vst::IParameterChanges* changes, Vst::ProcessContext* context)
{
    // The controller is updated after the audio call and whatever its result, so a failed block
    // still moves the controller's values.
    const auto result = processComponent (inputs, outputs, numSamples, changes, context);

    // A host's automation reaches the controller too: each parameter's last value.
    for (int32 i = 0; changes != nullptr && i < changes->getParameterCount(); ++i)
    {
        auto* queue = changes->getParameterData (i);
        int32 offset = 0;
        Vst::ParamValue value = 0.0;

        // Intermediate points are skipped: a queue with 0.2 at sample 0 and 0.7 at sample 100 sets
        // the controller to 0.7. An empty queue asks for point -1 and is passed over when getPoint
        // refuses it.
        if (queue != nullptr && queue->getPoint (queue->getPointCount() - 1, offset, value) == kResultTrue)
            edit->setParamNormalized (queue->getParameterId(), value);
    }

    return result;
}

std::vector<std::uint8_t> Instance::getState()
{
    MemoryStream stream;
    // A failure and a component that writes nothing both come back as an empty vector.
    return comp->getState (&stream) == kResultOk ? stream.data() : std::vector<std::uint8_t> {};
}

tresult Instance::setState (const std::vector<std::uint8_t>& state, bool sizeable)
{
    MemoryStream stream (state);
    stream.setSizeable (sizeable);
    const auto result = comp->setState (&stream);

    // A second stream, because the component has moved the first one's cursor. The controller gets
    // the bytes even if the component refused them, and the returned result is the component's.
    MemoryStream forController (state);
    forController.setSizeable (sizeable);
    edit->setComponentState (&forController);
    return result;
}

// The controller's answer is not passed on, so index has to lie between 0 and parameterCount() -
// 1.
Vst::ParameterInfo Instance::parameterInfo (int32 index) const
{
    Vst::ParameterInfo info {};
    edit->getParameterInfo (index, info);
    return info;
}

std::vector<double> Instance::normalisedValues() const
{
    std::vector<double> values;

    // Values come from the controller in index order, so lists from two instances of one module
    // can be compared position by position. The lookup goes through parameterInfo because a
    // parameter's ID need not equal its index.
    for (int32 i = 0; i < parameterCount(); ++i)
        values.push_back (edit->getParamNormalized (parameterInfo (i).id));

    return values;
}

Vst::ParamID Instance::parameterId (const std::string& title) const
{
    for (int32 i = 0; i < parameterCount(); ++i)
    {
        const auto info = parameterInfo (i);

        // The first match wins. Titles are compared after toAscii, so a non-ASCII character has to
        // be written as a question mark in the requested title.
        if (toAscii (info.title) == title)
            return info.id;
    }

    return Vst::kNoParamId;
}
} // namespace rawvst3
