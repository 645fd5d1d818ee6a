/*
 * Loads a `.clap` file, lists each of its plug-ins as a framework PluginDescription, and builds
 * instances from those descriptions. Scanning and instantiation both go through libraryFor, which
 * holds one ClapLibrary at a time and reuses it while the same file is asked for again. A
 * description carries only a hash of the CLAP id; findDescriptor turns that hash back into the
 * factory's descriptor when an instance is made. Load and creation errors reach the caller as the
 * creation callback's message.
 */
#include "ClapPluginFormat.h"

#include "ClapPluginInstance.h"

namespace host
{
ClapLibrary::ClapLibrary (const juce::File& f)
    : file (f)
{
    // Nothing below can run without the shared library, so the constructor stops here if it does
    // not open.
    if (! library.open (file.getFullPathName()))
        fail ("cannot load the CLAP library " + file.getFullPathName());

    // clap_entry is an exported data object, not a function, so the symbol's address is the entry
    // itself.
    entry = static_cast<const clap_plugin_entry*> (library.getFunction ("clap_entry"));

    if (entry == nullptr)
        fail ("not a CLAP plug-in (no clap_entry): " + file.getFullPathName());

    // The version is checked before any entry function is called, since the entry's layout is only
    // known for compatible versions.
    if (! clap_version_is_compatible (entry->clap_version))
        fail ("the CLAP plug-in was built for CLAP " + juce::String (entry->clap_version.major) + "."
              + juce::String (entry->clap_version.minor) + ", which this host cannot load: " + file.getFullPathName());

    if (! entry->init (file.getFullPathName().toRawUTF8()))
    {
        // Clearing entry means a refused init is never followed by deinit.
        entry = nullptr;
        fail ("the CLAP plug-in refused to initialise: " + file.getFullPathName());
    }

    factory = static_cast<const clap_plugin_factory*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));

    if (factory == nullptr)
    {
        // Init succeeded here, and a failed constructor runs no destructor, so deinit is paired
        // with it on this path.
        entry->deinit();
        entry = nullptr;
        fail ("the CLAP plug-in offers no plug-in factory: " + file.getFullPathName());
    }
}

ClapLibrary::~ClapLibrary()
{
    // entry is null on every failed path, so deinit runs only after a successful init. It runs in
    // the body, before the library member closes.
    if (entry != nullptr)
        entry->deinit();
}

const clap_plugin_descriptor* ClapLibrary::findDescriptor (int hashedId) const
{
    // A linear scan that hashes each id as describe does. Descriptors that are null or have no id
    // are skipped, and the first hash match wins.
    for (uint32_t i = 0; i < factory->get_plugin_count (factory); ++i)
        if (const auto* descriptor = factory->get_plugin_descriptor (factory, i))
            if (descriptor->id != nullptr && juce::String::fromUTF8 (descriptor->id).hashCode() == hashedId)
                return descriptor;

    return nullptr;
}

//==============================================================================
namespace
{
juce::String text (const char* value) { return value != nullptr ? juce::String::fromUTF8 (value) : juce::String(); }

juce::StringArray featuresOf (const clap_plugin_descriptor& descriptor)
{
    juce::StringArray features;
    // features is a null-terminated array; a null array gives an empty list.
    for (auto* const* feature = descriptor.features; feature != nullptr && *feature != nullptr; ++feature)
        features.add (text (*feature));
    return features;
}

juce::PluginDescription describe (const ClapLibrary& library, const clap_plugin_descriptor& descriptor)
{
    const auto features = featuresOf (descriptor);

    juce::PluginDescription description;
    description.name = text (descriptor.name);
    // An empty description falls back to the name, so descriptiveName is never emptier than name.
    description.descriptiveName = text (descriptor.description).isNotEmpty() ? text (descriptor.description) : description.name;
    description.pluginFormatName = ClapPluginFormat::formatName;
    // For example, features "instrument" and "synthesizer" give the category
    // "instrument|synthesizer".
    description.category = features.joinIntoString ("|");
    description.manufacturerName = text (descriptor.vendor);
    description.version = text (descriptor.version);
    description.fileOrIdentifier = library.getFile().getFullPathName();
    description.lastFileModTime = library.getFile().getLastModificationTime();
    // A description has no field for a text id: the CLAP id travels hashed.
    description.uniqueId = description.deprecatedUid = text (descriptor.id).hashCode();
    description.isInstrument = features.contains (CLAP_PLUGIN_FEATURE_INSTRUMENT);
    return description;
}
} // namespace

std::shared_ptr<ClapLibrary> ClapPluginFormat::libraryFor (const juce::File& file)
{
    // Describing a.clap and then b.clap replaces the held library. Instances made from a.clap keep
    // theirs alive through their shared pointers, and asking for a.clap again loads it anew.
    if (library == nullptr || library->getFile() != file)
        library = std::make_shared<ClapLibrary> (file);

    return library;
}

bool ClapPluginFormat::fileMightContainThisPluginType (const juce::String& fileOrIdentifier)
{
    const juce::File file (fileOrIdentifier);
    return file.existsAsFile() && file.hasFileExtension ("clap");
}

bool ClapPluginFormat::doesPluginStillExist (const juce::PluginDescription& description)
{
    return juce::File (description.fileOrIdentifier).existsAsFile();
}

void ClapPluginFormat::findAllTypesForFile (juce::OwnedArray<juce::PluginDescription>& results, const juce::String& fileOrIdentifier)
{
    // Missing files and other extensions add no results and load nothing.
    if (! fileMightContainThisPluginType (fileOrIdentifier))
        return;

    const auto loaded = libraryFor (juce::File (fileOrIdentifier));
    const auto& factory = loaded->getFactory();

    // The same skip rules as findDescriptor, so every description listed here can be found again
    // by its hash.
    for (uint32_t i = 0; i < factory.get_plugin_count (&factory); ++i)
        if (const auto* descriptor = factory.get_plugin_descriptor (&factory, i); descriptor != nullptr && descriptor->id != nullptr)
            results.add (new juce::PluginDescription (describe (*loaded, *descriptor)));
}

void ClapPluginFormat::createPluginInstance (const juce::PluginDescription& description, double initialSampleRate,
                                             int initialBufferSize, PluginCreationCallback callback)
{
    try
    {
        const auto loaded = libraryFor (juce::File (description.fileOrIdentifier));

        // uniqueId is the hash set by describe, so only descriptions made by this format resolve.
        const auto* descriptor = loaded->findDescriptor (description.uniqueId);

        if (descriptor == nullptr)
        {
            callback (nullptr, "the CLAP file holds no plug-in " + description.name);
            return;
        }

        // The instance shares the library, and it gets a description rebuilt from the descriptor
        // rather than the caller's copy.
        callback (ClapPluginInstance::create (loaded, *descriptor, describe (*loaded, *descriptor),
                                              initialSampleRate, initialBufferSize),
                  {});
    }
    catch (const HostError& error)
    {
        // Failures raised while loading the library or creating the plug-in become the callback's
        // error text; no instance is passed.
        callback (nullptr, error.what());
    }
}
} // namespace host
