#pragma once

// Hosting of CLAP plug-ins through the CLAP C API, presented to the rest of
// the host as one more juce::AudioPluginFormat: a `.clap` file is found,
// described and instantiated as the framework's own formats are, and its
// instances are juce::AudioPluginInstances (ClapPluginInstance.h).

#include "HostCommon.h"

#include <clap/clap.h>

#include <memory>

namespace host
{
// The plug-in's extension with this id, or null (also for no plug-in).
template <typename Extension>
const Extension* findExtension (const clap_plugin* plugin, const char* id)
{
    return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
}

// One loaded `.clap` file: its entry initialised for as long as this object
// lives (init on load, deinit before the library is closed), and its plug-in
// factory. Instances keep it alive while they exist.
class ClapLibrary
{
public:
    // Loads the file and initialises its entry, or fails with a HostError.
    explicit ClapLibrary (const juce::File& file);
    ~ClapLibrary();

    const juce::File& getFile() const noexcept { return file; }
    const clap_plugin_factory& getFactory() const noexcept { return *factory; }

    // The descriptor of the factory's plug-in whose id has this hash (the
    // framework's descriptions hold a number, not a text id), or null.
    const clap_plugin_descriptor* findDescriptor (int hashedId) const;

private:
    juce::File file;
    juce::DynamicLibrary library;
    const clap_plugin_entry* entry = nullptr;
    const clap_plugin_factory* factory = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ClapLibrary)
};

// The framework's view of CLAP: a description per plug-in of a `.clap` file
// (format name "CLAP", the plug-in's CLAP id as its identifier), and
// instances made synchronously on the calling (message) thread.
class ClapPluginFormat final : public juce::AudioPluginFormat
{
public:
    static constexpr const char* formatName = "CLAP";

    juce::String getName() const override { return formatName; }

    void findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& fileOrIdentifier) override;
    bool fileMightContainThisPluginType (const juce::String& fileOrIdentifier) override;
    juce::String getNameOfPluginFromIdentifier (const juce::String& fileOrIdentifier) override { return fileOrIdentifier; }
    bool pluginNeedsRescanning (const juce::PluginDescription&) override { return false; }
    bool doesPluginStillExist (const juce::PluginDescription& description) override;
    bool canScanForPlugins() const override { return false; }
    bool isTrivialToScan() const override { return false; }
    juce::StringArray searchPathsForPlugins (const juce::FileSearchPath&, bool, bool) override { return {}; }
    juce::FileSearchPath getDefaultLocationsToSearch() override { return {}; }
    bool requiresUnblockedMessageThreadDuringCreation (const juce::PluginDescription&) const override { return false; }

private:
    void createPluginInstance (const juce::PluginDescription&, double initialSampleRate, int initialBufferSize,
                               PluginCreationCallback) override;

    // The library of the file last described or instantiated, shared by the
    // instances made from it: a file's entry is initialised once per process.
    std::shared_ptr<ClapLibrary> libraryFor (const juce::File& file);

    std::shared_ptr<ClapLibrary> library;
};
} // namespace host
