// The built VST3 bundle loaded by a host of our own on the VST3 interfaces alone (the SDK's
// headers, which the framework bundles): the component and the edit controller, connected as
// a host connects them, blocks processed on this thread with the parameter changes a host
// sends, and the output parameter changes handed on to the controller, as the VST3 model asks
// of every host. What the host reads back is the controller's own getParamNormalized.

#include "common/BuiltArtefacts.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Steinberg::Vst
{
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IComponentHandler)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IParameterChanges)
DEF_CLASS_IID (IParamValueQueue)
DEF_CLASS_IID (IHostApplication)
} // namespace Steinberg::Vst

namespace
{
using namespace Steinberg;

// The VST3 interfaces are deleted through release(), never through a base pointer: their
// destructors are not virtual, by design.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// The host's objects live as long as the test's host does; the plug-in's counting of them is
// not what is tested.
#define VESK_NO_REFCOUNT                                  \
    uint32 PLUGIN_API addRef() override { return 1; }  \
    uint32 PLUGIN_API release() override { return 1; }

class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const std::string text = "Vesk VST3 test host";
        size_t i = 0;
        for (; i < text.size() && i < 127; ++i)
            name[i] = static_cast<Vst::TChar> (text[i]);
        name[i] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kResultFalse;
    }
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        QUERY_INTERFACE (requested, object, FUnknown::iid, Vst::IHostApplication)
        QUERY_INTERFACE (requested, object, Vst::IHostApplication::iid, Vst::IHostApplication)
        *object = nullptr;
        return kNoInterface;
    }
    VESK_NO_REFCOUNT
};

// What the controller tells the host of its own accord.
class ComponentHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        edits[id] = value;
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        QUERY_INTERFACE (requested, object, FUnknown::iid, Vst::IComponentHandler)
        QUERY_INTERFACE (requested, object, Vst::IComponentHandler::iid, Vst::IComponentHandler)
        *object = nullptr;
        return kNoInterface;
    }
    VESK_NO_REFCOUNT

    std::map<Vst::ParamID, Vst::ParamValue> edits;
};

class ValueQueue final : public Vst::IParamValueQueue
{
public:
    explicit ValueQueue (Vst::ParamID parameter) : id (parameter) { points.reserve (16); }

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return static_cast<int32> (points.size()); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[static_cast<size_t> (index)].first;
        value = points[static_cast<size_t> (index)].second;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        QUERY_INTERFACE (requested, object, FUnknown::iid, Vst::IParamValueQueue)
        QUERY_INTERFACE (requested, object, Vst::IParamValueQueue::iid, Vst::IParamValueQueue)
        *object = nullptr;
        return kNoInterface;
    }
    VESK_NO_REFCOUNT

    const Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

class ParameterChanges final : public Vst::IParameterChanges
{
public:
    ParameterChanges() { queues.reserve (32); }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t> (index)].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        for (size_t i = 0; i < queues.size(); ++i)
        {
            if (queues[i]->id == id)
            {
                index = static_cast<int32> (i);
                return queues[i].get();
            }
        }
        index = getParameterCount();
        queues.push_back (std::make_unique<ValueQueue> (id));
        return queues.back().get();
    }
    tresult PLUGIN_API queryInterface (const TUID requested, void** object) override
    {
        QUERY_INTERFACE (requested, object, FUnknown::iid, Vst::IParameterChanges)
        QUERY_INTERFACE (requested, object, Vst::IParameterChanges::iid, Vst::IParameterChanges)
        *object = nullptr;
        return kNoInterface;
    }
    VESK_NO_REFCOUNT

    // The last point of each parameter, as a host reads a block's changes.
    std::map<Vst::ParamID, Vst::ParamValue> lastValues() const
    {
        std::map<Vst::ParamID, Vst::ParamValue> values;
        for (const auto& queue : queues)
            if (! queue->points.empty())
                values[queue->id] = queue->points.back().second;
        return values;
    }

    void set (Vst::ParamID id, Vst::ParamValue value)
    {
        int32 index = 0, point = 0;
        addParameterData (id, index)->addPoint (0, value, point);
    }

    void clear() { queues.clear(); }

private:
    std::vector<std::unique_ptr<ValueQueue>> queues;
};

#pragma GCC diagnostic pop

std::string toAscii (const Vst::String128 text)
{
    std::string result;
    for (size_t i = 0; i < 128 && text[i] != 0; ++i)
        result += static_cast<char> (text[i]);
    return result;
}

// The plug-in's module inside the bundle, as a Linux host finds it.
std::string moduleInBundle (const std::string& bundle)
{
    const auto folder = std::filesystem::path (bundle) / "Contents" / "x86_64-linux";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator (folder, error))
        if (entry.path().extension() == ".so")
            return entry.path().string();
    return {};
}

// One component and its controller, connected and processing stereo blocks of 64 samples.
class Vst3Host
{
public:
    static constexpr int32 blockLength = 64;

    bool open (std::string& error)
    {
        const auto path = moduleInBundle (hosttest::vst3Bundle());
        if (path.empty())
            return fail (error, "no module in " + hosttest::vst3Bundle());

        module = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr)
            return fail (error, std::string ("dlopen: ") + dlerror());

        using ModuleEntry = bool (*) (void*);
        using GetFactory = IPluginFactory* (PLUGIN_API*) ();
        auto entry = reinterpret_cast<ModuleEntry> (dlsym (module, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || ! entry (module))
            return fail (error, "the module has no working ModuleEntry or GetPluginFactory");
        entered = true;

        factory = getFactory();
        if (factory == nullptr)
            return fail (error, "no factory");

        std::optional<PClassInfo> effect;
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo (i, &info) == kResultOk && std::string (info.category) == kVstAudioEffectClass)
                effect = info;
        }
        if (! effect)
            return fail (error, "the factory has no audio effect class");

        if (factory->createInstance (effect->cid, Vst::IComponent::iid, reinterpret_cast<void**> (&component)) != kResultOk
            || component == nullptr || component->initialize (&hostApplication) != kResultOk)
            return fail (error, "the component would not start");

        TUID controllerClass {};
        if (component->getControllerClassId (controllerClass) != kResultOk
            || factory->createInstance (controllerClass, Vst::IEditController::iid, reinterpret_cast<void**> (&controller)) != kResultOk
            || controller == nullptr || controller->initialize (&hostApplication) != kResultOk)
            return fail (error, "the edit controller would not start");

        component->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&componentConnection));
        controller->queryInterface (Vst::IConnectionPoint::iid, reinterpret_cast<void**> (&controllerConnection));
        if (componentConnection == nullptr || controllerConnection == nullptr)
            return fail (error, "component and controller cannot be connected");
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
        controller->setComponentHandler (&handler);

        component->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&processor));
        if (processor == nullptr)
            return fail (error, "the component is no audio processor");

        Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, blockLength, 48000.0 };
        if (processor->setupProcessing (setup) != kResultOk)
            return fail (error, "setupProcessing refused");
        component->activateBus (Vst::kAudio, Vst::kInput, 0, true);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
        active = true;
        return true;
    }

    ~Vst3Host()
    {
        if (active)
        {
            processor->setProcessing (false);
            component->setActive (false);
        }
        if (componentConnection != nullptr && controllerConnection != nullptr)
        {
            componentConnection->disconnect (controllerConnection);
            controllerConnection->disconnect (componentConnection);
        }
        for (auto* object : std::initializer_list<FUnknown*> { processor, componentConnection, controllerConnection })
            if (object != nullptr)
                object->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
        if (factory != nullptr)
            factory->release();
        if (entered)
            if (auto exit = reinterpret_cast<bool (*)()> (dlsym (module, "ModuleExit")))
                exit();
        // The module stays loaded: the framework's threads may outlive the exit call briefly.
    }

    std::optional<Vst::ParamID> parameterNamed (const std::string& title)
    {
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (controller->getParameterInfo (i, info) == kResultOk && toAscii (info.title) == title)
                return info.id;
        }
        return std::nullopt;
    }

    // One block of silence with the given parameter changes, the transport playing or not;
    // what the plug-in reported in the block goes on to the controller, as hosts pass it.
    std::map<Vst::ParamID, Vst::ParamValue> runBlock (const std::map<Vst::ParamID, Vst::ParamValue>& changes, bool playing)
    {
        std::vector<float> left (blockLength), right (blockLength), outLeft (blockLength), outRight (blockLength);
        float* inputs[] = { left.data(), right.data() };
        float* outputs[] = { outLeft.data(), outRight.data() };
        Vst::AudioBusBuffers input {}, output {};
        input.numChannels = output.numChannels = 2;
        input.channelBuffers32 = inputs;
        output.channelBuffers32 = outputs;

        ParameterChanges in, out;
        for (const auto& [id, value] : changes)
            in.set (id, value);

        Vst::ProcessContext context {};
        context.sampleRate = 48000.0;
        context.state = playing ? Vst::ProcessContext::kPlaying : 0;

        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockLength;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &input;
        data.outputs = &output;
        data.inputParameterChanges = &in;
        data.outputParameterChanges = &out;
        data.processContext = &context;
        EXPECT_EQ (processor->process (data), kResultOk);

        const auto reported = out.lastValues();
        for (const auto& [id, value] : reported)
            controller->setParamNormalized (id, value);
        return reported;
    }

    Vst::IEditController* controller = nullptr;
    ComponentHandler handler;

private:
    static bool fail (std::string& error, std::string what)
    {
        error = std::move (what);
        return false;
    }

    void* module = nullptr;
    bool entered = false;
    bool active = false;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
    Vst::IAudioProcessor* processor = nullptr;
    Vst::IConnectionPoint* componentConnection = nullptr;
    Vst::IConnectionPoint* controllerConnection = nullptr;
    HostApplication hostApplication;
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

// A value that is not a number leaves the parameter as it was, and the host reads back from
// the controller the value the plug-in uses, whichever way the bad value came: to the
// controller alone (the transport stopped, so the controller hands it to the processor), in a
// block's parameter changes alone, or both, as a host playing automation sends it.
TEST (Vst3Controller, readsBackTheValueThePlugInUsesAfterAValueThatIsNotANumber)
{
    struct Case
    {
        const char* name;
        double bad;
        bool toController, inBlock, playing;
    };
    const Case cases[] = {
        { "NaN to the controller, transport stopped", notANumber, true, false, false },
        { "NaN in a block's parameter changes", notANumber, false, true, true },
        { "NaN to both, transport playing", notANumber, true, true, true },
        { "infinity to both, transport playing", infinity, true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Vst3Host host;
        std::string error;
        ASSERT_TRUE (host.open (error)) << error;
        const auto drive = host.parameterNamed ("Lamp Drive");
        ASSERT_TRUE (drive.has_value());

        // The user's value, as a host sends it: to the controller and to the processor. The
        // transport is already in the case's state, which decides whether the controller hands
        // what it is given to the processor itself.
        constexpr double good = 0.3;
        ASSERT_EQ (host.controller->setParamNormalized (*drive, good), kResultOk);
        EXPECT_TRUE (host.runBlock ({ { *drive, good } }, c.playing).empty()) << "a host's own value is not reported back";
        ASSERT_DOUBLE_EQ (host.controller->getParamNormalized (*drive), good);

        if (c.toController)
            host.controller->setParamNormalized (*drive, c.bad);
        std::map<Vst::ParamID, Vst::ParamValue> changes;
        if (c.inBlock)
            changes[*drive] = c.bad;
        const auto reported = host.runBlock (changes, c.playing);

        const auto readBack = host.controller->getParamNormalized (*drive);
        EXPECT_TRUE (std::isfinite (readBack)) << readBack;
        // The plug-in holds the normalised value as a float.
        EXPECT_NEAR (readBack, good, 1.0e-7);
        // A host that kept its own copy of what it sent hears the correction.
        EXPECT_EQ (reported.count (*drive), 1u);
        if (reported.count (*drive) == 1u)
        {
            EXPECT_NEAR (reported.at (*drive), good, 1.0e-7);
        }

        // Said once: the next block reports nothing.
        EXPECT_TRUE (host.runBlock ({}, c.playing).empty());
    }
}
