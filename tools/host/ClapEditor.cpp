// The editor of a CLAP instance: the plug-in's GUI (the GUI extension),
// embedded into a window of the host as a DAW embeds it: created, given the
// host's window as its parent once that window exists, shown, resized when the
// plug-in asks, and destroyed with the editor.

#include "ClapPluginInstance.h"

namespace host
{
namespace
{
#if JUCE_LINUX
constexpr const char* windowApi = CLAP_WINDOW_API_X11;
#elif JUCE_WINDOWS
constexpr const char* windowApi = CLAP_WINDOW_API_WIN32;
#endif

class ClapEditor final : public juce::AudioProcessorEditor,
                         private ClapPluginInstance::GuiHost,
                         private juce::ComponentMovementWatcher
{
public:
    ClapEditor (ClapPluginInstance& owner, const clap_plugin_gui& pluginGui)
        : juce::AudioProcessorEditor (owner),
          juce::ComponentMovementWatcher (this),
          instance (owner),
          gui (pluginGui),
          plugin (owner.getPlugin())
    {
        setOpaque (true);
        created = gui.create (plugin, windowApi, false);

        uint32_t width = 0, height = 0;
        if (created && gui.get_size (plugin, &width, &height) && width > 0 && height > 0)
            setSize ((int) width, (int) height);
        else
            setSize (400, 300);

        instance.setGuiHost (this);
    }

    ~ClapEditor() override
    {
        instance.setGuiHost (nullptr);

        if (created)
            gui.destroy (plugin);

       #if JUCE_LINUX
        embedded.removeClient();
       #endif

        processor.editorBeingDeleted (this);
    }

    bool isCreated() const noexcept { return created; }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }

    void resized() override
    {
       #if JUCE_LINUX
        embedded.setBounds (getLocalBounds());
       #endif
    }

private:
    // The plug-in's window needs a parent: the host's window, once the editor
    // is on the desktop and showing.
    void attachWhenShowing()
    {
        if (attached || ! created || getPeer() == nullptr || ! isShowing())
            return;

        clap_window window {};
        window.api = windowApi;

       #if JUCE_LINUX
        embedded.setBounds (getLocalBounds());
        addAndMakeVisible (embedded);
        window.x11 = embedded.getHostWindowID();
       #elif JUCE_WINDOWS
        window.win32 = getPeer()->getNativeHandle();
       #endif

        attached = gui.set_parent (plugin, &window);
        if (attached)
            gui.show (plugin);
    }

    bool resizeRequested (uint32_t width, uint32_t height) override
    {
        setSize ((int) width, (int) height);

       #if JUCE_LINUX
        embedded.updateEmbeddedBounds();
       #endif
        return true;
    }

    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override { attachWhenShowing(); }
    void componentVisibilityChanged() override { attachWhenShowing(); }

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    ClapPluginInstance& instance;
    const clap_plugin_gui& gui;
    const clap_plugin* plugin;
    bool created = false, attached = false;

   #if JUCE_LINUX
    juce::XEmbedComponent embedded { true, false };
   #endif

    JUCE_DECLARE_NON_COPYABLE (ClapEditor)
};

// Embedding needs a window system the host knows (X11 or Win32).
const clap_plugin_gui* usableGui (const ClapPluginInstance& instance)
{
   #if JUCE_LINUX || JUCE_WINDOWS
    const auto* gui = findExtension<clap_plugin_gui> (instance.getPlugin(), CLAP_EXT_GUI);
    return gui != nullptr && gui->is_api_supported (instance.getPlugin(), windowApi, false) ? gui : nullptr;
   #else
    juce::ignoreUnused (instance);
    return nullptr;
   #endif
}
} // namespace

bool ClapPluginInstance::hasEditor() const
{
    return usableGui (*this) != nullptr;
}

juce::AudioProcessorEditor* ClapPluginInstance::createEditor()
{
    const auto* gui = usableGui (*this);
    if (gui == nullptr)
        return nullptr;

    auto editor = std::make_unique<ClapEditor> (*this, *gui);
    return editor->isCreated() ? editor.release() : nullptr;
}
} // namespace host
