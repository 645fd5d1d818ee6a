// VelmarinoHost: a headless VST3 (and LV2) host for the plug-in's end-to-end
// tests and the demo render. Every failure is one line on stderr and a non-zero exit.

#include "HostCommon.h"
#include "Render.h"
#include "Snapshot.h"

#include <iostream>

#if JUCE_LINUX || JUCE_BSD
 #include <csignal>
#endif

namespace
{
// A failed command exits 1; a usage error (no arguments or an unknown command) exits 2, and an
// explicit help request exits 0.
constexpr int exitFailure = 1;
constexpr int exitUsage = 2;

juce::String usage()
{
    // The render lines come from renderUsage, so its options are listed next to the code that
    // parses them.
    return "usage: VelmarinoHost COMMAND ...   (PLUGIN: a .vst3 bundle, a .clap file, or a .lv2 bundle on Linux)\n"
           "  info PLUGIN.vst3\n"
           + host::renderUsage()
           + "  state PLUGIN.vst3 save OUT.bin\n"
             "  state PLUGIN.vst3 roundtrip IN.bin [OUT.bin]\n"
             "  snapshot PLUGIN.vst3 OUT.png [--size compact|large] [--state FILE]\n"
             "      [--hold-until FILE] [--save-state OUT.bin] [--playing-at BEAT]\n"
             "      (needs an X display; --state restores a component state before the editor opens;\n"
             "       --playing-at plays one block from BEAT at 120 bpm before the picture is taken;\n"
             "       --hold-until prints the editor's X window id and keeps it open until FILE exists;\n"
             "       --save-state writes the component state once the editor is done)\n";
}

juce::String yesNo (bool value) { return value ? "yes" : "no"; }

juce::String describe (const juce::AudioChannelSet& set)
{
    // Mono and stereo get short names; every other set uses the framework's own description.
    if (set.isDisabled()) return "disabled";
    if (set == juce::AudioChannelSet::mono()) return "mono";
    if (set == juce::AudioChannelSet::stereo()) return "stereo";
    return set.getDescription();
}

// The main-bus layouts the plug-in accepts, among the usual ones.
juce::StringArray acceptedLayouts (juce::AudioPluginInstance& instance, bool isInput)
{
    juce::StringArray accepted;

    // A side with no bus gives an empty list, since there is no bus 0 to change.
    if (instance.getBusCount (isInput) == 0)
        return accepted;

    const juce::AudioChannelSet candidates[] = { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(),
                                                 juce::AudioChannelSet::stereo(), juce::AudioChannelSet::createLCR(),
                                                 juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::create5point1() };

    for (const auto& candidate : candidates)
    {
        // Each candidate is tried on a fresh copy of the current layout with only main bus 0
        // changed; checkBusesLayoutSupported only asks, so the instance keeps its layout.
        auto layout = instance.getBusesLayout();
        layout.getChannelSet (isInput, 0) = candidate;
        if (instance.checkBusesLayoutSupported (layout))
            accepted.add (describe (candidate));
    }

    return accepted;
}

int runInfo (const juce::StringArray& args)
{
    // args[0] is the command itself, so exactly two entries means one plug-in path.
    if (args.size() != 2)
        host::fail ("info needs exactly PLUGIN.vst3");

    host::LoadedPlugin plugin (args[1]);
    const auto& description = plugin.getDescription();
    // 48 kHz and 512 samples are used only to create the instance; it is never prepared or run
    // here.
    auto instance = plugin.createInstance (48000.0, 512);

    const auto defaultLayout = instance->getBusesLayout();
    const auto busName = [&] (bool isInput)
    {
        // Names main bus 0, or prints '-' when that side has no bus.
        return instance->getBusCount (isInput) > 0 ? instance->getBus (isInput, 0)->getName() : juce::String ("-");
    };

    // The framework's VST3 wrapper adds a bypass parameter and, for every MIDI
    // channel and controller, a non-automatable stand-in parameter; the
    // plug-in's own parameters are the rest.
    const auto* bypass = instance->getBypassParameter();
    int controllerStandIns = 0, ownParameters = 0;
    for (const auto* parameter : instance->getParameters())
    {
        if (parameter == bypass)
            continue;
        if (! parameter->isAutomatable() && parameter->getName (64).startsWith ("MIDI CC "))
            ++controllerStandIns;
        else
            ++ownParameters;
    }

    // The default-layout lines use the layout read before acceptedLayouts ran, and acceptedLayouts
    // does not change it, so both describe the same untouched instance.
    std::cout << "name: " << description.name << "\n"
              << "vendor: " << description.manufacturerName << "\n"
              << "category: " << description.category << "\n"
              << "version: " << description.version << "\n"
              << "format: " << description.pluginFormatName << "\n"
              << "instrument: " << yesNo (description.isInstrument) << "\n"
              << "accepts midi: " << yesNo (instance->acceptsMidi()) << "\n"
              << "produces midi: " << yesNo (instance->producesMidi()) << "\n"
              << "midi effect: " << yesNo (instance->isMidiEffect()) << "\n"
              << "parameters: " << ownParameters << "\n"
              << "host-visible parameters: " << instance->getParameters().size() << " (" << (bypass != nullptr ? 1 : 0)
              << " bypass, " << controllerStandIns << " MIDI controller stand-ins, " << ownParameters << " others)\n"
              << "editor: " << yesNo (instance->hasEditor()) << "\n"
              << "input buses: " << instance->getBusCount (true) << " (" << busName (true) << ")\n"
              << "output buses: " << instance->getBusCount (false) << " (" << busName (false) << ")\n"
              << "default input: " << (instance->getBusCount (true) > 0 ? describe (defaultLayout.getMainInputChannelSet()) : "-") << "\n"
              << "default output: " << (instance->getBusCount (false) > 0 ? describe (defaultLayout.getMainOutputChannelSet()) : "-") << "\n"
              << "accepted inputs: " << acceptedLayouts (*instance, true).joinIntoString (" ") << "\n"
              << "accepted outputs: " << acceptedLayouts (*instance, false).joinIntoString (" ") << "\n";
    return 0;
}

int runState (const juce::StringArray& args)
{
    // Every mode needs at least the command, the plug-in, the mode and one file.
    if (args.size() < 4)
        host::fail ("state needs PLUGIN.vst3, save OUT.bin or roundtrip IN.bin [OUT.bin]");

    const auto mode = args[2];

    if (mode == "save")
    {
        if (args.size() != 4)
            host::fail ("state save needs exactly one output file");

        // The output is opened and truncated before the slow plug-in load, so an unwritable path
        // fails at once.
        auto out = host::openOutputOrFail (args[3], "state file");
        host::LoadedPlugin plugin (args[1]);
        auto instance = plugin.createInstance (48000.0, 512);
        const auto state = host::getComponentState (*instance);

        // Both the write's result and the status after flushing are checked, so a failed write or
        // an error that shows only on flush is reported.
        const auto written = out->write (state.getData(), state.getSize());
        out->flush();
        if (! written || out->getStatus().failed())
            host::fail ("cannot write state file " + args[3]);

        std::cout << "saved " << state.getSize() << " bytes to " << host::fileFromArgument (args[3]).getFullPathName() << std::endl;
        return 0;
    }

    if (mode == "roundtrip")
    {
        if (args.size() > 5)
            host::fail ("state roundtrip takes IN.bin and an optional OUT.bin");

        // The input is read and the optional output opened before loading, for the same reason as
        // in save.
        const auto input = host::readFileOrFail (args[3], "state file");
        std::unique_ptr<juce::FileOutputStream> out;
        if (args.size() == 5)
            out = host::openOutputOrFail (args[4], "state file");

        host::LoadedPlugin plugin (args[1]);
        auto instance = plugin.createInstance (48000.0, 512);
        // The bytes are set and then read straight back from the same instance; 'identical' means
        // they compare equal, including their size.
        host::setComponentState (*instance, input);
        const auto state = host::getComponentState (*instance);

        if (out != nullptr)
        {
            // Here only the stream status after flushing is checked.
            out->write (state.getData(), state.getSize());
            out->flush();
            if (out->getStatus().failed())
                host::fail ("cannot write state file " + args[4]);
        }

        std::cout << "roundtrip: " << (state == input ? "identical" : "different") << " (" << input.getSize()
                  << " bytes in, " << state.getSize() << " bytes out)" << std::endl;
        return 0;
    }

    // fail throws, so no return is needed after it.
    host::fail ("unknown state mode '" + mode + "' (save or roundtrip)");
}

int run (const juce::StringArray& args)
{
    // An empty command line prints usage but exits 2, since nothing was asked for; an explicit
    // help request exits 0.
    if (args.isEmpty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help")
    {
        std::cout << usage();
        return args.isEmpty() ? exitUsage : 0;
    }

    const auto& command = args[0];
    if (command == "info")     return runInfo (args);
    if (command == "render")   return host::runRenderCommand (args);
    if (command == "state")    return runState (args);
    if (command == "snapshot") return host::runSnapshotCommand (args);

    // Unknown commands are reported here instead of through HostError, so they get the usage exit
    // code instead of 1.
    std::cerr << "VelmarinoHost: unknown command '" << command << "' (see VelmarinoHost --help)" << std::endl;
    return exitUsage;
}
} // namespace

int main (int argc, char* argv[])
{
   #if JUCE_LINUX || JUCE_BSD
    // The plug-in's framework writes to sockets it owns while it shuts down:
    // its X connection and its message queue, whose reading end it closes
    // first. A write that finds the other end gone must fail with EPIPE (which
    // it ignores or reports) rather than end the host silently with SIGPIPE.
    std::signal (SIGPIPE, SIG_IGN);
   #endif

    // Arguments are decoded as UTF-8 and argv[0] is left out, so args[0] is the command.
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Starts as a failure so that any path leaving the block without setting it exits 1.
    int result = exitFailure;

    {
        // The framework lives in its own scope: every instance made inside run is destroyed when
        // run returns or unwinds, before the framework shuts down, and result outlives the scope.
        juce::ScopedJuceInitialiser_GUI framework;

        try
        {
            result = run (args);
        }
        catch (const host::HostError& error)
        {
            // HostError is caught first so its message prints as is; any other standard exception,
            // such as bad_alloc, gets the same one-line report and exit 1.
            std::cerr << "VelmarinoHost: error: " << error.what() << std::endl;
            result = exitFailure;
        }
        catch (const std::exception& error)
        {
            std::cerr << "VelmarinoHost: error: " << error.what() << std::endl;
            result = exitFailure;
        }
    }

    return result;
}
