/*
 * Runs a CLAP plug-in as a framework AudioPluginInstance. create builds the Connection (the
 * clap_host) before the plug-in, has the factory create and init it, and derives the buses from
 * its audio ports. prepareToPlay activates the plug-in, and processBlock starts processing on the
 * first block. Each block converts its MIDI to CLAP events, adds a transport from the play head,
 * and points output ports at the buffer's channels. releaseResources and the destructor stop and
 * deactivate the plug-in in the reverse order, and state moves through CLAP streams wrapped around
 * memory streams.
 */
#include "ClapPluginInstance.h"

#include <algorithm>
#include <cmath>

namespace host
{
//==============================================================================
ClapInputEvents::ClapInputEvents()
{
    // The static size and get callbacks receive only the list, so ctx is how they find this
    // object's events.
    list.ctx = this;
    list.size = size;
    list.get = get;
}

void ClapInputEvents::fillFrom (const juce::MidiBuffer& midi)
{
    // Events describe one block only, so the list is rebuilt for each call.
    events.clear();

    for (const auto metadata : midi)
    {
        const auto message = metadata.getMessage();
        // Negative sample positions are clamped to frame 0.
        const auto time = (uint32_t) juce::jmax (0, metadata.samplePosition);
        Event event {};

        // With the framework's defaults, a note-on with velocity 0 counts as a note-off and is
        // sent as CLAP_EVENT_NOTE_OFF.
        if (message.isNoteOn() || message.isNoteOff())
        {
            event.note.header = { sizeof (clap_event_note), time, CLAP_CORE_EVENT_SPACE_ID,
                                  (uint16_t) (message.isNoteOn() ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0 };
            // -1 leaves the note id unspecified. Channels 1 to 16 become 0 to 15, and velocity 64
            // becomes 64 / 127, about 0.504.
            event.note.note_id = -1;
            event.note.port_index = 0;
            event.note.channel = (int16_t) (message.getChannel() - 1);
            event.note.key = (int16_t) message.getNoteNumber();
            event.note.velocity = message.getVelocity() / 127.0;
        }
        else if (message.getRawDataSize() <= 3)
        {
            // Other short messages, such as controllers and pitch bend, pass as raw MIDI. Unused
            // data bytes stay zero from the zeroed Event.
            event.midi.header = { sizeof (clap_event_midi), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
            event.midi.port_index = 0;
            std::copy_n (message.getRawData(), message.getRawDataSize(), event.midi.data);
        }
        else
        {
            continue;   // system exclusive: nothing the host sends
        }

        // Events keep the buffer's order, which is sorted by sample position.
        events.push_back (event);
    }
}

uint32_t ClapInputEvents::size (const clap_input_events* list)
{
    return (uint32_t) static_cast<const ClapInputEvents*> (list->ctx)->events.size();
}

const clap_event_header* ClapInputEvents::get (const clap_input_events* list, uint32_t index)
{
    const auto& events = static_cast<const ClapInputEvents*> (list->ctx)->events;
    // An index past the end yields null rather than reading out of range.
    return index < events.size() ? &events[index].header : nullptr;
}

//==============================================================================
// The clap_host the plug-in is given, and what it asks of the host's main
// thread through it: timers, file descriptors to watch (Linux), callbacks on
// the main thread, and resizing of the editor. All of it runs on the host's
// message loop, so only while the host runs that loop (the snapshot command
// does; a render needs none of it). It is made before the plug-in, which may
// call the host while it is created, and outlives it.
class ClapPluginInstance::Connection final : private juce::AsyncUpdater
{
public:
    // host_data points back at this Connection, so each static callback recovers it through
    // from().
    Connection()
    {
        host.clap_version = CLAP_VERSION;
        host.host_data = this;
        host.name = "VelmarinoHost";
        host.vendor = "Quenbar";
        host.url = "";
        host.version = "1.0.0";
        host.get_extension = getHostExtension;
        // Restart and process requests are accepted and ignored.
        host.request_restart = [] (const clap_host*) {};
        host.request_process = [] (const clap_host*) {};
        // Requests made before the message loop runs coalesce into one handleAsyncUpdate, hence
        // one on_main_thread call.
        host.request_callback = [] (const clap_host* h) { from (h).triggerAsyncUpdate(); };   // from any thread
    }

    ~Connection() override
    {
        // Pending callbacks and fd watches are dropped so the message loop never calls into a
        // destroyed Connection.
        cancelPendingUpdate();
       #if JUCE_LINUX
        for (const auto fd : watchedFds)
            juce::LinuxEventLoop::unregisterFdCallback (fd);
       #endif
    }

    clap_host host {};
    const clap_plugin* plugin = nullptr;
    GuiHost* guiHost = nullptr;

private:
    // Each tick is forwarded with this timer's id. It does nothing once plugin is null or the
    // plug-in lacks timer support.
    struct PluginTimer final : juce::Timer
    {
        PluginTimer (Connection& o, clap_id i) : owner (o), id (i) {}

        void timerCallback() override
        {
            if (const auto* support = findExtension<clap_plugin_timer_support> (owner.plugin, CLAP_EXT_TIMER_SUPPORT))
                support->on_timer (owner.plugin, id);
        }

        Connection& owner;
        clap_id id;
    };

    static Connection& from (const clap_host* h) { return *static_cast<Connection*> (h->host_data); }

    bool registerTimer (uint32_t periodMs, clap_id& id)
    {
        // Ids start at 1 and only increase, so an id is never reused. A period of 0 ms runs as 1
        // ms.
        id = nextTimerId++;
        auto timer = std::make_unique<PluginTimer> (*this, id);
        timer->startTimer ((int) juce::jmax (1u, periodMs));
        // The map owns each timer, so erasing it in unregisterTimer destroys the timer, and that
        // stops it.
        timers[id] = std::move (timer);
        return true;
    }

    // An unknown id reports false.
    bool unregisterTimer (clap_id id) { return timers.erase (id) > 0; }

   #if JUCE_LINUX
    bool registerFd (int fd)
    {
        // Watching an fd twice is refused. The requested flags are not kept, and readiness is
        // always reported as a read.
        if (std::find (watchedFds.begin(), watchedFds.end(), fd) != watchedFds.end())
            return false;

        watchedFds.push_back (fd);
        juce::LinuxEventLoop::registerFdCallback (fd, [this] (int readyFd)
        {
            if (const auto* support = findExtension<clap_plugin_posix_fd_support> (plugin, CLAP_EXT_POSIX_FD_SUPPORT))
                support->on_fd (plugin, readyFd, CLAP_POSIX_FD_READ);
        });
        return true;
    }

    // An fd that is not watched reports false and changes nothing.
    bool unregisterFd (int fd)
    {
        const auto found = std::find (watchedFds.begin(), watchedFds.end(), fd);
        if (found == watchedFds.end())
            return false;

        watchedFds.erase (found);
        juce::LinuxEventLoop::unregisterFdCallback (fd);
        return true;
    }
   #endif

    void handleAsyncUpdate() override
    {
        // plugin is null until create sets it and again after destruction, so a late callback does
        // nothing.
        if (plugin != nullptr)
            plugin->on_main_thread (plugin);
    }

    // The extension tables are shared by every Connection; each lambda reaches its own Connection
    // through from(h).
    static const void* CLAP_ABI getHostExtension (const clap_host*, const char* id)
    {
        static const clap_host_timer_support timerSupport {
            [] (const clap_host* h, uint32_t periodMs, clap_id* timerId) { return from (h).registerTimer (periodMs, *timerId); },
            [] (const clap_host* h, clap_id timerId) { return from (h).unregisterTimer (timerId); }
        };

        // Of the GUI requests, only request_resize is served. It goes to the current GuiHost, and
        // it fails while no editor is registered; show and hide requests are refused.
        static const clap_host_gui gui {
            [] (const clap_host*) {},
            [] (const clap_host* h, uint32_t width, uint32_t height)
            {
                auto* guiHost = from (h).guiHost;
                return guiHost != nullptr && guiHost->resizeRequested (width, height);
            },
            [] (const clap_host*) { return false; },
            [] (const clap_host*) { return false; },
            [] (const clap_host*, bool) {}
        };

        // The plug-in's dirty-state notices are ignored.
        static const clap_host_state state { [] (const clap_host*) {} };

        // Ids are compared as strings, and an unknown id gets null.
        const juce::String name (id);
        if (name == CLAP_EXT_TIMER_SUPPORT) return &timerSupport;
        if (name == CLAP_EXT_GUI)           return &gui;
        if (name == CLAP_EXT_STATE)         return &state;

       #if JUCE_LINUX
        // modify_fd reports success without changing the watch.
        static const clap_host_posix_fd_support fdSupport {
            [] (const clap_host* h, int fd, clap_posix_fd_flags_t) { return from (h).registerFd (fd); },
            [] (const clap_host*, int, clap_posix_fd_flags_t) { return true; },
            [] (const clap_host* h, int fd) { return from (h).unregisterFd (fd); }
        };
        if (name == CLAP_EXT_POSIX_FD_SUPPORT) return &fdSupport;
       #endif

        return nullptr;
    }

    clap_id nextTimerId = 1;
    std::map<clap_id, std::unique_ptr<PluginTimer>> timers;
    std::vector<int> watchedFds;

    JUCE_DECLARE_NON_COPYABLE (Connection)
};

//==============================================================================
namespace
{
juce::AudioChannelSet channelSetFor (uint32_t channelCount)
{
    if (channelCount == 1) return juce::AudioChannelSet::mono();
    if (channelCount == 2) return juce::AudioChannelSet::stereo();
    // For example, 6 channels become a 6-channel discrete set, and 0 channels become an empty set.
    return juce::AudioChannelSet::discreteChannels ((int) channelCount);
}

// The CLAP fixed-point factors scale beats and seconds to integers, rounded to the nearest step.
clap_beattime toBeatTime (double beats) { return (clap_beattime) std::llround (beats * (double) CLAP_BEATTIME_FACTOR); }
clap_sectime toSecTime (double seconds) { return (clap_sectime) std::llround (seconds * (double) CLAP_SECTIME_FACTOR); }
} // namespace

juce::AudioProcessor::BusesProperties ClapPluginInstance::busesFromPorts (const clap_plugin& plugin)
{
    BusesProperties buses;
    const auto* ports = findExtension<clap_plugin_audio_ports> (&plugin, CLAP_EXT_AUDIO_PORTS);

    if (ports == nullptr)
        return buses;

    // Inputs are added first, then outputs, one enabled bus per port. A port whose info fails is
    // skipped, so bus indices can differ from port indices.
    for (const auto isInput : { true, false })
    {
        for (uint32_t i = 0; i < ports->count (&plugin, isInput); ++i)
        {
            clap_audio_port_info info {};
            if (! ports->get (&plugin, i, isInput, &info))
                continue;

            const auto name = juce::String::fromUTF8 (info.name);
            buses = isInput ? buses.withInput (name, channelSetFor (info.channel_count), true)
                            : buses.withOutput (name, channelSetFor (info.channel_count), true);
        }
    }

    return buses;
}

std::unique_ptr<ClapPluginInstance> ClapPluginInstance::create (std::shared_ptr<ClapLibrary> library, const clap_plugin_descriptor& descriptor,
                                                                const juce::PluginDescription& description, double sampleRate, int initialBlockSize)
{
    // The Connection exists first because the plug-in may call the host while the factory creates
    // it.
    auto connection = std::make_unique<Connection>();
    const auto& factory = library->getFactory();
    const auto* plugin = factory.create_plugin (&factory, &connection->host, descriptor.id);

    if (plugin == nullptr)
        fail ("the CLAP factory did not create " + description.name);

    // Setting plugin before init lets callbacks made during init reach it.
    connection->plugin = plugin;

    if (! plugin->init (plugin))
    {
        // A plug-in whose init fails is destroyed at once, and the Connection forgets it before
        // the error is raised.
        plugin->destroy (plugin);
        connection->plugin = nullptr;
        fail ("the CLAP plug-in " + description.name + " failed to initialise");
    }

    // The framework's processor takes its buses when it is constructed: the
    // plug-in's audio ports, known only once it is initialised.
    const auto buses = busesFromPorts (*plugin);
    // The instance takes over the library and the Connection, and these keep the plug-in's code
    // and host alive while it exists.
    return std::unique_ptr<ClapPluginInstance> (new ClapPluginInstance (std::move (library), std::move (connection), buses,
                                                                        description, sampleRate, initialBlockSize));
}

ClapPluginInstance::ClapPluginInstance (std::shared_ptr<ClapLibrary> lib, std::unique_ptr<Connection> conn, const BusesProperties& buses,
                                        const juce::PluginDescription& desc, double sampleRate, int initialBlockSize)
    : juce::AudioPluginInstance (buses),
      library (std::move (lib)),
      connection (std::move (conn)),
      plugin (connection->plugin),
      description (desc)
{
    // The layout the buses had at construction is kept in portLayout.
    portLayout = getBusesLayout();
    setRateAndBufferSizeDetails (sampleRate, initialBlockSize);
}

ClapPluginInstance::~ClapPluginInstance()
{
    // The editor goes first: its destructor unregisters the GUI host and destroys the plug-in's
    // GUI while the plug-in still exists.
    if (auto* editor = getActiveEditor())
        delete editor;

    // Processing is stopped and the plug-in deactivated before it is destroyed, and then the
    // Connection forgets it, so queued callbacks find null.
    deactivate();
    plugin->destroy (plugin);
    connection->plugin = nullptr;
}

void ClapPluginInstance::setGuiHost (GuiHost* newGuiHost) noexcept
{
    connection->guiHost = newGuiHost;
}

//==============================================================================
void ClapPluginInstance::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    // Preparing again first deactivates, since a CLAP plug-in is activated only from the inactive
    // state.
    deactivate();
    setRateAndBufferSizeDetails (sampleRate, maximumExpectedSamplesPerBlock);

    // The frame range passed to activate is 1 to maxFrames, and a block size of 0 or less becomes
    // 1.
    const auto maxFrames = (uint32_t) juce::jmax (1, maximumExpectedSamplesPerBlock);
    active = plugin->activate (plugin, sampleRate, 1, maxFrames);

    if (! active)
        fail ("the CLAP plug-in refused to activate at " + juce::String (sampleRate) + " Hz");

    // steadyTime counts frames from 0 in each activation.
    steadyTime = 0;
}

void ClapPluginInstance::releaseResources()
{
    deactivate();
}

void ClapPluginInstance::deactivate()
{
    // stop_processing comes before deactivate, and both flags end false, so repeated calls do
    // nothing more.
    if (processing)
        plugin->stop_processing (plugin);

    if (active)
        plugin->deactivate (plugin);

    processing = active = false;
}

void ClapPluginInstance::reset()
{
    // A reset is passed on only while the plug-in is active.
    if (active)
        plugin->reset (plugin);
}

bool ClapPluginInstance::fillTransport (clap_event_transport& transport) const
{
    auto* head = getPlayHead();
    // With no play head, or no position from it, the block gets no transport.
    const auto position = head != nullptr ? head->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>();

    if (! position.hasValue())
        return false;

    // Zeroing leaves every absent field at 0; a flag is set only for a value the play head gave.
    transport = {};
    transport.header = { sizeof (clap_event_transport), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };

    if (const auto bpm = position->getBpm())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_TEMPO;
        transport.tempo = *bpm;
    }

    if (const auto ppq = position->getPpqPosition())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_BEATS_TIMELINE;
        transport.song_pos_beats = toBeatTime (*ppq);
        // The bar start and bar number fall back to 0 when the play head omits them.
        transport.bar_start = toBeatTime (position->getPpqPositionOfLastBarStart().orFallback (0.0));
        transport.bar_number = (int32_t) position->getBarCount().orFallback (0);

        // A loop is reported only while looping is on and its points are known.
        if (const auto loop = position->getLoopPoints(); loop.hasValue() && position->getIsLooping())
        {
            transport.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
            transport.loop_start_beats = toBeatTime (loop->ppqStart);
            transport.loop_end_beats = toBeatTime (loop->ppqEnd);
        }
    }

    if (const auto seconds = position->getTimeInSeconds())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_SECONDS_TIMELINE;
        transport.song_pos_seconds = toSecTime (*seconds);
    }

    if (const auto signature = position->getTimeSignature())
    {
        transport.flags |= CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
        transport.tsig_num = (uint16_t) signature->numerator;
        transport.tsig_denom = (uint16_t) signature->denominator;
    }

    if (position->getIsPlaying())   transport.flags |= CLAP_TRANSPORT_IS_PLAYING;
    if (position->getIsRecording()) transport.flags |= CLAP_TRANSPORT_IS_RECORDING;

    return true;
}

void ClapPluginInstance::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto numSamples = buffer.getNumSamples();

    // An inactive instance outputs silence and drops the block's MIDI.
    if (! active)
    {
        buffer.clear();
        midi.clear();
        return;
    }

    // Processing starts on the first active block; if the plug-in refuses, the next block tries
    // again.
    if (! processing)
        processing = plugin->start_processing (plugin);

    inputEvents.fillFrom (midi);
    // The MIDI is cleared only after fillFrom has copied it.
    midi.clear();   // the plug-in has no note output

    clap_event_transport transport;
    const auto hasTransport = fillTransport (transport);

    // Output ports take the buffer's channels in order; the plug-in writes
    // every channel of them.
    outputChannels.clear();
    // For stereo and mono output buses with a 3-channel buffer, bus 0 points at channels 0 and 1
    // and bus 1 at channel 2.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        outputChannels.push_back (buffer.getWritePointer (channel));

    outputBuffers.clear();
    int firstChannel = 0;
    for (int bus = 0; bus < getBusCount (false); ++bus)
    {
        const auto channels = getChannelCountOfBus (false, bus);
        clap_audio_buffer output {};
        output.data32 = outputChannels.data() + firstChannel;
        output.channel_count = (uint32_t) channels;
        outputBuffers.push_back (output);
        firstChannel += channels;
    }

    // Every output event is accepted and dropped.
    clap_output_events discardedOutput {};
    discardedOutput.try_push = [] (const clap_output_events*, const clap_event_header*) { return true; };

    // Only output buffers are given; the zeroed struct leaves the audio input list empty.
    clap_process process {};
    process.steady_time = steadyTime;
    process.frames_count = (uint32_t) numSamples;
    process.transport = hasTransport ? &transport : nullptr;
    process.audio_outputs = outputBuffers.data();
    process.audio_outputs_count = (uint32_t) outputBuffers.size();
    process.in_events = inputEvents.get();
    process.out_events = &discardedOutput;

    // A processing error yields a silent block.
    if (plugin->process (plugin, &process) == CLAP_PROCESS_ERROR)
        buffer.clear();

    // steadyTime advances by each block's frame count.
    steadyTime += numSamples;
}

//==============================================================================
uint32_t ClapPluginInstance::countNotePorts (bool isInput) const
{
    const auto* ports = findExtension<clap_plugin_note_ports> (plugin, CLAP_EXT_NOTE_PORTS);
    // A plug-in without the note-ports extension counts 0 ports.
    return ports != nullptr ? ports->count (plugin, isInput) : 0;
}

void ClapPluginInstance::getStateInformation (juce::MemoryBlock& destData)
{
    // The block is emptied first, so a plug-in without the state extension yields empty state.
    destData.reset();
    const auto* state = findExtension<clap_plugin_state> (plugin, CLAP_EXT_STATE);

    if (state == nullptr)
        return;

    // false writes from the block's start instead of appending. write reports every byte or -1.
    juce::MemoryOutputStream out (destData, false);
    clap_ostream stream {};
    stream.ctx = &out;
    stream.write = [] (const clap_ostream* s, const void* buffer, uint64_t size) -> int64_t
    {
        return static_cast<juce::MemoryOutputStream*> (s->ctx)->write (buffer, (size_t) size) ? (int64_t) size : -1;
    };

    if (! state->save (plugin, &stream))
        fail ("the CLAP plug-in could not save its state");
}

void ClapPluginInstance::setStateInformation (const void* data, int sizeInBytes)
{
    const auto* state = findExtension<clap_plugin_state> (plugin, CLAP_EXT_STATE);

    if (state == nullptr)
        return;

    // A negative size is read as empty data.
    juce::MemoryInputStream in (data, (size_t) juce::jmax (0, sizeInBytes), false);
    clap_istream stream {};
    stream.ctx = &in;
    stream.read = [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
    {
        // Each read is capped at 2^30 bytes so the count fits an int; it returns the bytes read,
        // and 0 at the end.
        return static_cast<juce::MemoryInputStream*> (s->ctx)->read (buffer, (int) juce::jmin (size, (uint64_t) 1 << 30));
    };

    // A refused state leaves the plug-in as it was, as in a CLAP host.
    state->load (plugin, &stream);
}

} // namespace host
