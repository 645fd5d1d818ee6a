#include "HostCommon.h"

#include <cmath>

namespace host
{
void fail (const juce::String& message)
{
    throw HostError (message.toStdString());
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

LoadedPlugin::LoadedPlugin (const juce::String& bundlePath)
{
    const auto bundle = fileFromArgument (bundlePath);

    if (! bundle.exists())
        fail ("no plug-in bundle at " + bundlePath);

    if (! format.fileMightContainThisPluginType (bundle.getFullPathName()))
        fail ("not a VST3 bundle: " + bundlePath);

    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    if (types.isEmpty())
        fail ("cannot load a VST3 plug-in from " + bundlePath);

    description = *types.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> LoadedPlugin::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        fail ("cannot create an instance of " + description.name + (error.isNotEmpty() ? ": " + error : juce::String()));

    return instance;
}

// JUCE's VST3 hosting stores an instance as an XML document that carries the
// component state (base64) next to the controller state; the component state
// is taken out of it and put back into it here.
juce::MemoryBlock getComponentState (juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock wrapped;
    instance.getStateInformation (wrapped);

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

    if (file.isDirectory())
        fail ("cannot write " + what + " " + path + ": it is a folder");

    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (stream->failedToOpen())
        fail ("cannot write " + what + " " + path
              + (stream->getStatus().getErrorMessage().isNotEmpty() ? ": " + stream->getStatus().getErrorMessage() : juce::String()));

    stream->setPosition (0);
    stream->truncate();
    return stream;
}

double parseDouble (const juce::String& option, const juce::String& text)
{
    const auto trimmed = text.trim();
    const auto* start = trimmed.toRawUTF8();
    char* end = nullptr;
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
    errno = 0;
    const auto value = std::strtoll (start, &end, 10);

    if (trimmed.isEmpty() || end == nullptr || *end != '\0' || errno != 0)
        fail ("bad value for " + option + ": '" + text + "' is not a whole number");

    return (juce::int64) value;
}
} // namespace host
