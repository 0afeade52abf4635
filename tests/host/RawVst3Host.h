#pragma once

// A small VST3 host made of the SDK's interfaces only: it opens a bundle with dlopen, creates the
// audio component and its edit controller from the module's factory, connects them as hosts do and
// drives them call by call. It knows nothing of the plug-in it loads, so a test can make exactly the
// calls a DAW (or a misbehaving one) makes.

#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
 #pragma GCC diagnostic ignored "-Wshadow"
 #pragma GCC diagnostic ignored "-Wunused-parameter"
 #pragma GCC diagnostic ignored "-Wzero-as-null-pointer-constant"
 #pragma GCC diagnostic ignored "-Wextra-semi"
 #pragma GCC diagnostic ignored "-Wsign-conversion"
#endif
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace rawvst3
{
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

/** Reference counting for objects the host owns itself: the count is kept for the plug-in's sake,
    the object lives as long as its owner. */
class HostOwned
{
protected:
    Steinberg::uint32 retain()  { return ++references; }
    Steinberg::uint32 releaseOne() { return --references; }

private:
    std::atomic<Steinberg::uint32> references { 1 };
};

/** A block of bytes behind IBStream and ISizeableStream, as hosts pass to getState and setState. */
class MemoryStream final : public Steinberg::IBStream,
                           public Steinberg::ISizeableStream,
                           private HostOwned
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> initialBytes) : bytes (std::move (initialBytes)) {}

    /** Whether queryInterface offers ISizeableStream; some hosts' streams do not. */
    void setSizeable (bool shouldBeSizeable) { sizeable = shouldBeSizeable; }

    const std::vector<std::uint8_t>& data() const { return bytes; }

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return retain(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseOne(); }

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;
    tresult PLUGIN_API getStreamSize (int64& size) override;
    tresult PLUGIN_API setStreamSize (int64 size) override;

private:
    std::vector<std::uint8_t> bytes;
    int64 cursor = 0;
    bool sizeable = true;
};

/** The changes of one parameter within one block. */
class ParamValueQueue final : public Steinberg::Vst::IParamValueQueue, private HostOwned
{
public:
    explicit ParamValueQueue (Steinberg::Vst::ParamID idIn) : id (idIn) {}

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return retain(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseOne(); }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Steinberg::Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (int32 sampleOffset, Steinberg::Vst::ParamValue value, int32& index) override;

private:
    Steinberg::Vst::ParamID id;
    std::vector<std::pair<int32, Steinberg::Vst::ParamValue>> points;
};

/** Every parameter change of one block. Queues live as long as this object; add them all before
    the block is processed. */
class ParameterChanges final : public Steinberg::Vst::IParameterChanges, private HostOwned
{
public:
    ParameterChanges() { queues.reserve (64); }

    /** One point at the start of the block. */
    void set (Steinberg::Vst::ParamID id, double normalisedValue);

    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return retain(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseOne(); }

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData (const Steinberg::Vst::ParamID& id, int32& index) override;

private:
    std::vector<std::unique_ptr<ParamValueQueue>> queues;
};

/** The host's own object, handed to initialize. */
class HostApplication final : public Steinberg::Vst::IHostApplication, private HostOwned
{
public:
    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return retain(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseOne(); }

    tresult PLUGIN_API getName (Steinberg::Vst::String128 name) override;
    tresult PLUGIN_API createInstance (Steinberg::TUID cid, Steinberg::TUID iid, void** obj) override;
};

/** The host's side of the edit controller (IComponentHandler): accepts every edit and keeps the
    flags of every restartComponent call, which the plug-in may make from its own message thread. */
class ComponentHandler final : public Steinberg::Vst::IComponentHandler, private HostOwned
{
public:
    tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override  { return retain(); }
    Steinberg::uint32 PLUGIN_API release() override { return releaseOne(); }

    tresult PLUGIN_API beginEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API performEdit (Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API endEdit (Steinberg::Vst::ParamID) override { return Steinberg::kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override;

    /** How many restartComponent calls so far carried any of `flags`. */
    int restartsWith (int32 flags) const;

private:
    mutable std::mutex lock;
    std::vector<int32> restarts;
};

/** An opened bundle: the shared library, entered with ModuleEntry, and its factory. */
class Module
{
public:
    /** Opens "<bundle>/Contents/x86_64-linux/<name>.so"; check error() afterwards. */
    explicit Module (const std::string& bundlePath);
    ~Module();

    Module (const Module&) = delete;
    Module& operator= (const Module&) = delete;

    const std::string& error() const { return failure; }
    Steinberg::IPluginFactory* factory() const { return pluginFactory; }

    /** The first class of the given category ("Audio Module Class"), or false. */
    bool findClass (const char* category, Steinberg::TUID cid) const;

private:
    void* handle = nullptr;
    bool (*moduleExit)() = nullptr;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
    std::string failure;
};

/** One plug-in instance as a host holds it: the component (IComponent and IAudioProcessor) and the
    edit controller, both initialised and connected through IConnectionPoint. */
class Instance
{
public:
    /** Creates, initialises and connects; check error() afterwards. */
    explicit Instance (Module& module);
    ~Instance();

    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    const std::string& error() const { return failure; }

    Steinberg::Vst::IComponent* component() const { return comp; }
    Steinberg::Vst::IAudioProcessor* audioProcessor() const { return proc; }
    Steinberg::Vst::IEditController* controller() const { return edit; }

    tresult setupProcessing (double sampleRate, int32 maxSamplesPerBlock,
                             int32 sampleSize = Steinberg::Vst::kSample32,
                             int32 processMode = Steinberg::Vst::kRealtime);
    tresult setActive (bool active);
    tresult setProcessing (bool processing);

    /** One block through the main buses: each channel pointer is read (inputs) or written
        (outputs) for numSamples samples; the same pointers for both processes in place. No
        channels at all sends a parameter flush. The changes' last values are then handed to the
        controller, as a host's automation reaches both halves. */
    tresult process (const std::vector<float*>& inputs, const std::vector<float*>& outputs, int32 numSamples,
                     Steinberg::Vst::IParameterChanges* changes = nullptr,
                     Steinberg::Vst::ProcessContext* context = nullptr);

    /** The same block for the component alone: the controller hears nothing of its changes. */
    tresult processComponent (const std::vector<float*>& inputs, const std::vector<float*>& outputs, int32 numSamples,
                              Steinberg::Vst::IParameterChanges* changes = nullptr,
                              Steinberg::Vst::ProcessContext* context = nullptr);

    /** A block exactly as the caller builds it. */
    tresult process (Steinberg::Vst::ProcessData& data) { return proc->process (data); }

    /** The component's state, as getState writes it; empty when getState fails. */
    std::vector<std::uint8_t> getState();

    /** Hands a state to the component, then to the controller with setComponentState, as a host
        restoring a session does; returns the component's answer. The streams offer
        ISizeableStream unless `sizeable` is false. */
    tresult setState (const std::vector<std::uint8_t>& state, bool sizeable = true);

    /** The component handler given to the controller after its initialize. */
    const ComponentHandler& handler() const { return componentHandler; }

    int32 parameterCount() const { return edit->getParameterCount(); }
    Steinberg::Vst::ParameterInfo parameterInfo (int32 index) const;
    /** Every parameter's normalised value as the controller reports it, in the controller's order. */
    std::vector<double> normalisedValues() const;
    /** The VST3 ID of the parameter with this title, or kNoParamId. */
    Steinberg::Vst::ParamID parameterId (const std::string& title) const;

    double getParamNormalized (Steinberg::Vst::ParamID id) const { return edit->getParamNormalized (id); }
    tresult setParamNormalized (Steinberg::Vst::ParamID id, double value) { return edit->setParamNormalized (id, value); }

private:
    HostApplication host;
    ComponentHandler componentHandler;
    Steinberg::Vst::IComponent* comp = nullptr;
    Steinberg::Vst::IAudioProcessor* proc = nullptr;
    Steinberg::Vst::IEditController* edit = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    bool active = false;
    std::string failure;
};

/** UTF-16 text of the SDK as plain ASCII (titles and names of this plug-in are ASCII). */
std::string toAscii (const Steinberg::Vst::TChar* text);

/** Resident memory of this process in bytes (/proc/self/statm), 0 when it cannot be read. */
long long residentBytes();
} // namespace rawvst3
