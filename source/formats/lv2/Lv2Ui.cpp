// The editor as the LV2 plug-in's X11 UI.
//
// The editor is built on the processor (meters, presets, the remembered size), which the UI
// reaches through instance-access; everything a host should know goes through the ports
// (Lv2EditorPorts). The framework's messages are dispatched from the host's idle calls, on the
// host's UI thread: no thread of the framework's runs for the UI.

#include "FrameworkCompatibility.h"
#include "formats/lv2/Lv2Plugin.h"
#include "formats/lv2/Lv2EditorPorts.h"
#include "formats/lv2/Lv2Features.h"

#include <lv2/atom/atom.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cmath>
#include <cstring>
#include <optional>

namespace
{
// Reads the host's UI scale factor from the options array, which ends at the entry whose key is 0.
// The result is empty when the options or the URID map are missing, or when no entry is a finite,
// positive 32-bit float under the scale-factor key, so a zero, negative or NaN scale is never
// applied.
std::optional<float> scaleFactorFrom (const LV2_Options_Option* options, LV2_URID_Map* map)
{
    if (options == nullptr || map == nullptr)
        return {};

    const auto scaleFactor = map->map (map->handle, LV2_UI__scaleFactor);
    const auto atomFloat = map->map (map->handle, LV2_ATOM__Float);

    for (auto option = options; option->key != 0; ++option)
        if (option->key == scaleFactor && option->type == atomFloat && option->size == sizeof (float) && option->value != nullptr)
        {
            float value = 1.0f;
            // The bytes are copied rather than read through the host's pointer as a float, so
            // nothing is assumed about that pointer's alignment.
            std::memcpy (&value, option->value, sizeof value);
            if (std::isfinite (value) && value > 0.0f)
                return value;
        }

    return {};
}

// Claims the calling thread as the message thread before running the waiting messages, so they run
// on whichever thread the host calls idle from.
void dispatchPendingMessages()
{
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    vesk::dispatchWaitingFrameworkMessages();
}

// A native window placed inside the host's parent window that holds the editor. It keeps its own
// size and the host's window in step with the editor's scaled size.
class Lv2EditorWindow final : private juce::Component,
                              private juce::ComponentListener
{
public:
    // What the host offered at instantiation. Write and parent are always set, because instantiate
    // refuses without them; resize and touch may be null and scaleFactor empty.
    struct Host
    {
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        void* parent;
        const LV2UI_Resize* resize;
        const LV2UI_Touch* touch;
        std::optional<float> scaleFactor;
    };

    // The port callbacks send each value as a four-byte, format-0 write, and report a grab or
    // release only when the host offers touch. If the processor makes no editor, construction
    // stops early and hasEditor reports false.
    Lv2EditorWindow (Lv2PluginInstance& instance, const Host& hostIn, LV2UI_Widget* widget)
        : processor (instance.getProcessor()), host (hostIn),
          ports (processor,
                 [this] (uint32_t port, float value) { host.write (host.controller, port, sizeof (float), 0, &value); },
                 [this] (uint32_t port, bool grabbed)
                 {
                     if (host.touch != nullptr)
                         host.touch->touch (host.touch->handle, port, grabbed);
                 })
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        editor.reset (processor.createEditorIfNeeded());
        if (editor == nullptr)
            return;

        const auto bounds = sizeToContainEditor();
        setSize (bounds.getWidth(), bounds.getHeight());
        addAndMakeVisible (*editor);
        setOpaque (true);
        // The component is hidden and taken off the desktop first, then added again as a child of
        // the host's parent, so its native handle, handed back through widget, lives inside the
        // host's window.
        setVisible (false);
        removeFromDesktop();
        addToDesktop (0, host.parent);
        editor->addComponentListener (this);
        *widget = getWindowHandle();
        setVisible (true);

        // Without a host scale the editor keeps 1.0. The following requestResize tells the host
        // the scaled size.
        editor->setScaleFactor (host.scaleFactor.value_or (1.0f));
        requestResize();
    }

    ~Lv2EditorWindow() override
    {
        if (editor != nullptr)
        {
            editor->removeComponentListener (this);
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    bool hasEditor() const { return editor != nullptr; }

    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        // Only a plain float control value of exactly four bytes is forwarded; atom events and
        // other formats are dropped.
        if (format != 0 || size != sizeof (float) || buffer == nullptr)
            return;

        float value = 0.0f;
        std::memcpy (&value, buffer, sizeof value);
        ports.portEvent (port, value);
    }

    // The flag stays set while the window resizes, so the editor's resulting size change is not
    // sent back to the host as a new request. Returning 0 reports success.
    int hostResized (int width, int height)
    {
        const juce::ScopedValueSetter<bool> fromHost (hostRequestedResize, true);
        setSize (width, height);
        return 0;
    }

private:
    void resized() override
    {
        const juce::ScopedValueSetter<bool> fromHost (hostRequestedResize, true);
        if (editor != nullptr)
        {
            // The window's area is converted into the editor's coordinates, so at scale 2 an
            // 800x600 window gives the editor 400x300, which its constrainer may still limit.
            const auto area = editor->getLocalArea (this, getLocalBounds());
            editor->setBoundsConstrained ({ area.getWidth(), area.getHeight() });
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    // Only a change in the editor's size that the window did not cause is passed on; moves are
    // ignored.
    void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
    {
        if (! hostRequestedResize && wasResized)
            requestResize();
    }

    juce::Rectangle<int> sizeToContainEditor() const
    {
        // The editor's bounds in window coordinates, that is, scaled: a 400x300 editor at scale 2
        // gives 800x600. The result is empty without an editor.
        return editor != nullptr ? getLocalArea (editor.get(), editor->getLocalBounds()) : juce::Rectangle<int> {};
    }

    // The editor changed its own size (S, M, L or a drag of its corner): the host's window
    // follows.
    void requestResize()
    {
        if (editor == nullptr)
            return;

        const auto bounds = sizeToContainEditor();
        // The host is told only when it offers a resize function; the window resizes itself either
        // way.
        if (host.resize != nullptr && host.resize->ui_resize != nullptr)
            host.resize->ui_resize (host.resize->handle, bounds.getWidth(), bounds.getHeight());

        setSize (bounds.getWidth(), bounds.getHeight());
        repaint();
    }

    VeskSchematicPluginAudioProcessor& processor;
    Host host;
    Lv2EditorPorts ports;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool hostRequestedResize = false;
};

// The handle is always the window that instantiate returned.
Lv2EditorWindow& windowOf (LV2UI_Handle handle) { return *static_cast<Lv2EditorWindow*> (handle); }

const LV2UI_Idle_Interface idleInterface { [] (LV2UI_Handle) -> int
{
    dispatchPendingMessages();
    return 0;
} };

// Offered to the host through extension_data. The host passes the UI's own handle back to it.
const LV2UI_Resize resizeInterface { nullptr, [] (LV2UI_Feature_Handle handle, int width, int height) -> int
{
    return windowOf (handle).hostResized (width, height);
} };

const LV2UI_Descriptor uiDescriptor {
    VESK_LV2_URI ":UI",
    [] (const LV2UI_Descriptor*, const char*, const char*, LV2UI_Write_Function write, LV2UI_Controller controller,
        LV2UI_Widget* widget, const LV2_Feature* const* features) -> LV2UI_Handle
    {
        auto* instance = static_cast<Lv2PluginInstance*> (findLv2Feature (features, LV2_INSTANCE_ACCESS_URI));
        auto* parent = findLv2Feature (features, LV2_UI__parent);
        // Instance-access, a parent window, write and widget are required; the URID map, options,
        // resize and touch are optional.
        if (instance == nullptr || parent == nullptr || write == nullptr || widget == nullptr)
            return nullptr;

        auto* map = static_cast<LV2_URID_Map*> (findLv2Feature (features, LV2_URID__map));
        const auto* options = static_cast<const LV2_Options_Option*> (findLv2Feature (features, LV2_OPTIONS__options));

        const Lv2EditorWindow::Host host { write, controller, parent,
                                           static_cast<const LV2UI_Resize*> (findLv2Feature (features, LV2_UI__resize)),
                                           static_cast<const LV2UI_Touch*> (findLv2Feature (features, LV2_UI__touch)),
                                           scaleFactorFrom (options, map) };
        // The host's UI thread is the framework's message thread from here on, the window's
        // own construction included.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        auto window = std::make_unique<Lv2EditorWindow> (*instance, host, widget);
        // A window without an editor is destroyed here, and null tells the host that instantiation
        // failed.
        return window->hasEditor() ? window.release() : nullptr;
    },
    [] (LV2UI_Handle handle)
    {
        // The thread is claimed as the message thread again, so the editor is torn down as though
        // on the message thread.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        delete static_cast<Lv2EditorWindow*> (handle);
    },
    [] (LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        windowOf (handle).portEvent (port, size, format, buffer);
    },
    [] (const char* uri) -> const void*
    {
        // Only idle and resize are offered; any other extension gets null.
        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;
        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;
        return nullptr;
    }
};
} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Only index 0 names a UI, so a host enumerating UIs stops at 1.
    return index == 0 ? &uiDescriptor : nullptr;
}
