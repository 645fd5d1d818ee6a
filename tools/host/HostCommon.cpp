/*
 * Turns a command-line bundle path into a plug-in description and fresh instances, and moves a
 * plug-in's own state bytes in and out of the container that each format's hosting wraps them in.
 * LoadedPlugin picks a format by the file's extension, checks the bundle, and keeps the first
 * description that the format's scan returns; createInstance then builds instances from that
 * description. getComponentState and setComponentState branch on the description's format name:
 * LV2 goes through a one-key Turtle document, CLAP passes the bytes as they are, and every other
 * format is read as the VST3 XML wrapper. The file and number helpers shared by the commands sit
 * alongside, and every failure is thrown through fail as a HostError.
 */
#include "HostCommon.h"

#if VELMARINO_HOST_CLAP
 #include "ClapPluginFormat.h"
#endif

#include <cmath>
#include <filesystem>

namespace host
{
// Throws instead of returning, so a caller can put it after a failed check and rely on control not
// reaching the next line.
void fail (const juce::String& message)
{
    throw HostError (message.toStdString());
}

// getChildFile keeps an absolute path as it is and places a relative one under the working
// directory, so both forms given on the command line resolve to a full file.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

namespace
{
// Compares the exact format name stored in the description; any other name falls through to the
// VST3 branch in the state functions below.
bool isLv2 (const juce::PluginDescription& description)
{
    return description.pluginFormatName == "LV2";
}

bool isClap (const juce::PluginDescription& description)
{
    return description.pluginFormatName == "CLAP";
}

#if JUCE_PLUGINHOST_LV2
// The URI of the plug-in that an LV2 bundle's manifest declares
// ("<URI> a lv2:Plugin"), which is how LV2 hosting names the plug-in.
juce::String findLv2PluginUri (const juce::File& bundle)
{
    // This is a text search, not a Turtle parse: it takes the last <...> before the first "a
    // lv2:Plugin", so "<urn:x> a lv2:Plugin" gives urn:x.
    const auto manifest = bundle.getChildFile ("manifest.ttl").loadFileAsString();
    const auto declaration = manifest.indexOf ("a lv2:Plugin");
    // jmax keeps the substring call valid when the declaration is missing (index -1); that case is
    // then refused below.
    const auto before = manifest.substring (0, juce::jmax (0, declaration));
    const auto open = before.lastIndexOfChar ('<'), close = before.lastIndexOfChar ('>');

    // close < open refuses text where the nearest '>' comes before the nearest '<', so there is no
    // complete <URI> just ahead of the declaration.
    if (declaration < 0 || open < 0 || close < open)
        fail ("no plug-in declared in " + bundle.getChildFile ("manifest.ttl").getFullPathName());

    return before.substring (open + 1, close);
}

// An LV2 host keeps one plug-in per URI, the first it reads, and the
// framework reads the usual folders (~/.lv2, /usr/lib/lv2, ...) before the
// bundle given here: another copy there would be loaded in its place.
void failIfInstalledElsewhere (const juce::String& uri, const juce::File& bundle, const juce::FileSearchPath& installed)
{
    // Looks one level deep in each default folder for .lv2 directories and checks each one except
    // the given bundle.
    for (int i = 0; i < installed.getNumPaths(); ++i)
    {
        for (const auto& other : installed[i].findChildFiles (juce::File::findDirectories, false, "*.lv2"))
        {
            std::error_code error;
            // equivalent compares the actual files, so the same bundle reached through a link or a
            // differently spelled path is skipped; with an error_code it returns false on error
            // and the scan goes on.
            if (std::filesystem::equivalent (other.getFullPathName().toStdString(), bundle.getFullPathName().toStdString(), error))
                continue;

            // A plain substring test for <URI> in the other manifest; any mention of the URI
            // counts, not only a plug-in declaration.
            if (other.getChildFile ("manifest.ttl").loadFileAsString().contains ("<" + uri + ">"))
                fail ("another bundle declares " + uri + " and would be loaded instead of " + bundle.getFullPathName()
                      + ": " + other.getFullPathName());
        }
    }
}
#endif
} // namespace

LoadedPlugin::LoadedPlugin (const juce::String& bundlePath)
{
    // Resolved once; every later check and the identifier use this absolute file.
    const auto bundle = fileFromArgument (bundlePath);

    if (! bundle.exists())
        fail ("no plug-in bundle at " + bundlePath);

    juce::String identifier;

    // The extension alone chooses the format; a path that is neither .lv2 nor .clap is tried as
    // VST3.
    if (bundle.hasFileExtension ("lv2"))
    {
       #if JUCE_PLUGINHOST_LV2
        if (! bundle.isDirectory())
            fail ("not an LV2 bundle: " + bundlePath);

        auto lv2 = std::make_unique<juce::LV2PluginFormat>();
        identifier = findLv2PluginUri (bundle);
        // The default locations are read before the duplicate check, so a rival copy there makes
        // the load fail with a message instead of replacing this bundle.
        const auto installed = lv2->getDefaultLocationsToSearch();
        failIfInstalledElsewhere (identifier, bundle, installed);

        // The framework has read the usual folders already; any other is read now.
        if (! installed.isFileInPath (bundle, false))
            lv2->searchPathsForPlugins (juce::FileSearchPath (bundle.getParentDirectory().getFullPathName()), false);
        format = std::move (lv2);
       #else
        fail ("this host is built without LV2 hosting: " + bundlePath);
       #endif
    }
    else if (bundle.hasFileExtension ("clap"))
    {
       #if VELMARINO_HOST_CLAP
        // A CLAP plug-in is a single file, so a directory with that extension is refused here.
        if (! bundle.existsAsFile())
            fail ("not a CLAP plug-in file: " + bundlePath);

        format = std::make_unique<ClapPluginFormat>();
        // CLAP and VST3 scans take the full path as their identifier, while LV2 scans take the
        // plug-in's URI.
        identifier = bundle.getFullPathName();
       #else
        fail ("this host is built without CLAP hosting: " + bundlePath);
       #endif
    }
    else
    {
        format = std::make_unique<juce::VST3PluginFormat>();
        identifier = bundle.getFullPathName();

        // A quick check before the scan, so a wrong path gets this message instead of an empty
        // scan.
        if (! format->fileMightContainThisPluginType (identifier))
            fail ("not a VST3 bundle: " + bundlePath);
    }

    juce::OwnedArray<juce::PluginDescription> types;
    format->findAllTypesForFile (types, identifier);

    if (types.isEmpty())
        fail ("cannot load " + format->getName() + " plug-in from " + bundlePath);

    // Only the first type is kept, so a bundle holding several plug-ins always loads the first one
    // listed.
    description = *types.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> LoadedPlugin::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    // The format fills error on failure, and the text is added to the message only when it is not
    // empty.
    auto instance = format->createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        fail ("cannot create an instance of " + description.name + (error.isNotEmpty() ? ": " + error : juce::String()));

    return instance;
}

namespace
{
// The framework's LV2 client stores the plug-in's state bytes under one key,
// "<plug-in URI>:StateString", as a string in the framework's base64 form;
// its LV2 hosting hands the whole saved state over as a Turtle document.
juce::String lv2StateKey (const juce::AudioPluginInstance& instance)
{
    // Used both to find the value on reading and to name it on writing, so the two always use the
    // same key.
    return instance.getPluginDescription().fileOrIdentifier + ":StateString";
}

juce::MemoryBlock getLv2State (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock saved;
    instance.getStateInformation (saved);

    const auto document = saved.toString();
    // The first '"' after the key opens the literal and the next '"' closes it; the encoded bytes
    // contain no quote, so the value ends there.
    const auto key = document.indexOf ("<" + lv2StateKey (instance) + ">");
    const auto open = key >= 0 ? document.indexOfChar (key, '"') : -1;
    const auto close = open >= 0 ? document.indexOfChar (open + 1, '"') : -1;

    // close < 0 covers all three misses (no key, no opening quote, no closing quote), since each
    // later index is -1 whenever the earlier one is.
    if (close < 0)
        fail ("the plug-in's LV2 state holds no " + lv2StateKey (instance));

    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (document.substring (open + 1, close)))
        fail ("the plug-in's LV2 state could not be read back");

    return state;
}

void setLv2State (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    // A preset of the plug-in holding the one key; the encoded text has no
    // character that needs escaping in a Turtle string.
    const auto uri = instance.getPluginDescription().fileOrIdentifier;
    // The document mirrors what getLv2State reads back: the same key inside state:state, with the
    // bytes in the framework's base64 form.
    const auto document = "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                          "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                          "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                          "\n"
                          "<" + uri + "/savedState>\n"
                          "\ta pset:Preset ;\n"
                          "\tlv2:appliesTo <" + uri + "> ;\n"
                          "\tstate:state [\n"
                          "\t\t<" + lv2StateKey (instance) + "> \"" + state.toBase64Encoding() + "\"\n"
                          "\t] .\n";

    // The length passed is the UTF-8 byte count, without any terminating zero.
    instance.setStateInformation (document.toRawUTF8(), (int) document.getNumBytesAsUTF8());
}
} // namespace

// JUCE's VST3 hosting stores an instance as an XML document that carries the
// component state (base64) next to the controller state; the component state
// is taken out of it and put back into it here.
juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance)
{
    // Dispatch goes by format name, and VST3 handling is the fallback for everything that is not
    // LV2 or CLAP.
    if (isLv2 (instance.getPluginDescription()))
        return getLv2State (instance);

    if (isClap (instance.getPluginDescription()))
    {
        // ClapPluginInstance already returns the bare state-extension bytes, so there is nothing
        // to unwrap.
        juce::MemoryBlock state;
        instance.getStateInformation (state);
        return state;
    }

    juce::MemoryBlock wrapped;
    instance.getStateInformation (wrapped);

    // getXmlFromBinary gives null for bytes that are not the framework's binary XML, and that ends
    // in the same failure as a missing IComponent child.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (wrapped.getData(), (int) wrapped.getSize());
    const auto* component = xml != nullptr ? xml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        fail ("the plug-in gave no component state");

    juce::MemoryBlock state;
    if (! state.fromBase64Encoding (component->getAllSubText()))
        fail ("the plug-in's component state could not be read back");

    return state;
}

void setComponentState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& state)
{
    if (isLv2 (instance.getPluginDescription()))
        return setLv2State (instance, state);

    if (isClap (instance.getPluginDescription()))
        return instance.setStateInformation (state.getData(), (int) state.getSize());

    // Only the IComponent child is built, holding the base64 text in the same form that
    // getComponentState reads.
    juce::XmlElement wrapper ("VST3PluginState");
    wrapper.createNewChildElement ("IComponent")->addTextElement (state.toBase64Encoding());

    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary (wrapper, wrapped);
    instance.setStateInformation (wrapped.getData(), (int) wrapped.getSize());
}

juce::MemoryBlock readFileOrFail (const juce::String& path, const juce::String& what)
{
    const auto file = fileFromArgument (path);
    juce::MemoryBlock data;

    // Checked first so that a missing file gets its own message instead of the stream's status.
    if (! file.existsAsFile())
        fail ("cannot read " + what + " " + path + ": no such file");

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        fail ("cannot read " + what + " " + path + ": " + stream.getStatus().getErrorMessage());

    stream.readIntoMemoryBlock (data);
    return data;
}

std::unique_ptr<juce::FileOutputStream> openOutputOrFail (const juce::String& path, const juce::String& what)
{
    const auto file = fileFromArgument (path);

    // Refused up front so that the message says the path is a folder.
    if (file.isDirectory())
        fail ("cannot write " + what + " " + path + ": it is a folder");

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        fail ("cannot write " + what + " " + path
              + (stream->getStatus().getErrorMessage().isNotEmpty() ? ": " + stream->getStatus().getErrorMessage() : juce::String()));

    // FileOutputStream opens an existing file at its end; rewinding and truncating make the write
    // replace the old content instead of adding to it.
    stream->setPosition (0);
    stream->truncate();
    return stream;
}

double parseDouble (const juce::String& option, const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    // strtod must use up the whole trimmed text, so '1.5x' stops at 'x' and is refused; empty text
    // and non-finite results such as 'inf' or 'nan' are refused too.
    const auto value = std::strtod (start, &end);

    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || ! std::isfinite (value))
        fail ("bad value for " + option + ": '" + text + "' is not a number");

    return value;
}

juce::int64 parseInteger (const juce::String& option, const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
    // errno is cleared first because strtoll sets it only on failure; a value beyond the 64-bit
    // range, such as '99999999999999999999', sets ERANGE and is refused.
    errno = 0;
    const auto value = std::strtoll (start, &end, 10);

    // Base 10 only, so '0x10' stops at 'x' and fails the end check.
    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || errno != 0)
        fail ("bad value for " + option + ": '" + text + "' is not a whole number");

    return (juce::int64) value;
}
} // namespace host
