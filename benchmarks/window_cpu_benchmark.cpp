// What an open window costs while a host plays or stands still: the editor in
// a real desktop window (Xvfb here), a host thread calling processBlock as a
// 120 bpm host with 512-sample blocks at 48 kHz would, and the CPU time of the
// whole process, of the message thread and of the X server over a fixed
// period, in percent of one core. An empty framework window of the editor's
// size, opened the same way, is the floor the goals are measured against.
//
// Usage: window_cpu_benchmark [--seconds N] [--runs N] [--xserver-pid PID] [--only TEXT]
// (--only keeps the cases whose name contains TEXT, e.g. for a profiler).
// Needs DISPLAY. Prints the median of the runs for every case.

#include "processor/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double tempoBpm = 120.0;
constexpr int settleMs = 1500;

//==============================================================================
double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
         + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
}

double callingThreadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

std::string readProcFile (const juce::String& path)
{
    // Files under /proc report a size of 0, so read them as streams.
    std::ifstream in (path.toStdString(), std::ios::binary);
    return { std::istreambuf_iterator<char> (in), {} };
}

// CPU time of another process: nanoseconds from schedstat where the kernel
// keeps them, clock ticks from stat otherwise; negative when unreadable.
double otherProcessCpuSeconds (int pid)
{
    if (pid <= 0)
        return -1.0;

    const auto dir = "/proc/" + juce::String (pid) + "/";
    const juce::String schedstat (readProcFile (dir + "schedstat"));

    if (schedstat.isNotEmpty())
        return (double) schedstat.upToFirstOccurrenceOf (" ", false, false).getLargeIntValue() * 1.0e-9;

    // Fields after the command name (which may hold spaces): utime is the 12th, stime the 13th.
    const juce::String stat (readProcFile (dir + "stat"));
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});

    if (fields.size() < 13)
        return -1.0;

    return (double) (fields[11].getLargeIntValue() + fields[12].getLargeIntValue()) / (double) sysconf (_SC_CLK_TCK);
}

// The X server that serves DISPLAY: the process holding the display's
// listening socket. (A server started with -displayfd chose its own number,
// so it can be told by neither its arguments nor a lock file.)
int findXServerPid()
{
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
    const auto socketPath = "/tmp/.X11-unix/X"
                          + display.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);

    // /proc/net/unix: "Num RefCount Protocol Flags Type St Inode Path"; the
    // flag 00010000 marks a listening socket, "@" an abstract name.
    juce::StringArray listeningSockets;

    for (const auto& line : juce::StringArray::fromLines (juce::String (readProcFile ("/proc/net/unix"))))
    {
        auto fields = juce::StringArray::fromTokens (line, " ", {});
        fields.removeEmptyStrings();

        if (fields.size() >= 8 && fields[3] == "00010000" && fields[7].trimCharactersAtStart ("@") == socketPath)
            listeningSockets.add ("socket:[" + fields[6] + "]");
    }

    if (listeningSockets.isEmpty())
        return -1;

    // The file descriptors under /proc/<pid>/fd are links to what they hold.
    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = entry.getFileName().getIntValue();

        if (pid <= 0)
            continue;

        const auto fdFolder = entry.getChildFile ("fd").getFullPathName();
        std::unique_ptr<DIR, int (*) (DIR*)> fds (opendir (fdFolder.toRawUTF8()), closedir);

        if (fds == nullptr)
            continue;

        while (const auto* fd = readdir (fds.get()))
        {
            char target[64] {};
            const auto link = fdFolder + "/" + fd->d_name;

            if (readlink (link.toRawUTF8(), target, sizeof (target) - 1) > 0 && listeningSockets.contains (target))
                return pid;
        }
    }

    return -1;
}

//==============================================================================
// The host: a thread that runs one block every 512 samples of real time and
// moves its position on while the transport runs.
class HostPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return info; }

    PositionInfo info;
};

class Host
{
public:
    Host (VelmarinoAudioProcessor& p, bool transportRunning)
        : processor (p), running (transportRunning)
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        thread = std::thread ([this] { run(); });
    }

    ~Host()
    {
        stop = true;
        thread.join();
        processor.releaseResources();
        processor.setPlayHead (nullptr);
    }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        const auto blockDuration = std::chrono::duration<double> ((double) blockSize / sampleRate);
        auto due = std::chrono::steady_clock::now();
        juce::int64 samplePosition = 0;

        while (! stop)
        {
            playHead.info = {};
            playHead.info.setIsPlaying (running);
            playHead.info.setBpm (tempoBpm);
            playHead.info.setTimeInSamples (samplePosition);
            playHead.info.setPpqPosition ((double) samplePosition / sampleRate * tempoBpm / 60.0);

            midi.clear();
            processor.processBlock (buffer, midi);

            if (running)
                samplePosition += blockSize;

            due += std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockDuration);
            std::this_thread::sleep_until (due);
        }
    }

    VelmarinoAudioProcessor& processor;
    const bool running;
    HostPlayHead playHead;
    std::atomic<bool> stop { false };
    std::thread thread;
};

//==============================================================================
// A transparent layer over the window that counts how often, and how much of
// the window, the framework paints: every paint of what lies below it paints
// this layer too, clipped to the same region.
class PaintCounter : public juce::Component
{
public:
    PaintCounter()
    {
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        pixels += (double) g.getClipBounds().getWidth() * (double) g.getClipBounds().getHeight();
    }

    int paints = 0;
    double pixels = 0.0;
};

// The window an empty plug-in would show: a framework component of the same
// size that fills its background.
class EmptyWindow : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    }
};

// The framework's own cost of a moving play cursor: the empty window with a
// line that moves 5 pixels across a 553 x 384 area every 33 ms, repainting
// only the 11 x 384 pixels it leaves and reaches.
class EmptyWindowWithMovingLine : public EmptyWindow,
                                  private juce::Timer
{
public:
    EmptyWindowWithMovingLine() { startTimer (33); }

    void paint (juce::Graphics& g) override
    {
        EmptyWindow::paint (g);
        g.setColour (juce::Colours::yellow);
        g.fillRect (lineX, 0, 2, 384);
    }

private:
    void timerCallback() override
    {
        const auto previous = lineX;
        lineX = 50 + (lineX - 50 + 5) % 553;
        repaint (juce::Rectangle<int> (previous - 3, 0, 6, 384).getUnion ({ lineX - 3, 0, 6, 384 }));
    }

    int lineX = 50;
};

//==============================================================================
enum class Window { none, editor, empty, emptyWithMovingLine };

struct Case
{
    const char* name;
    Window window;
    int numNotes;
    bool transportRunning;
};

struct Figures
{
    double process = 0.0, messageThread = 0.0, xServer = -1.0, paintsPerSecond = 0.0, kiloPixelsPerPaint = 0.0;
};

void fillPattern (VelmarinoAudioProcessor& processor, int numNotes)
{
    juce::Random random (4321);
    std::vector<Note> notes;

    for (int i = 0; i < numNotes; ++i)
        notes.push_back ({ 12 + random.nextInt (73), random.nextInt (processor.totalSteps), 1 + random.nextInt (4), 100.0f });

    processor.notes = std::move (notes);
    processor.publishPattern();
}

// Opens, measures and closes every case, run after run, from inside the
// message loop, so that the message thread sleeps between events as it does
// in a host (a loop that polls would cost more than the window itself).
class BenchmarkRun : private juce::Timer
{
public:
    BenchmarkRun (std::vector<Case> casesToRun, int numRuns, int secondsPerCase, int xServer)
        : cases (std::move (casesToRun)), runs (numRuns), seconds (secondsPerCase), xServerPid (xServer),
          results (cases.size())
    {
        startTimer (1);
    }

    std::vector<std::vector<Figures>> takeResults() { return std::move (results); }

private:
    struct OpenCase
    {
        VelmarinoAudioProcessor processor;
        std::unique_ptr<Host> host;
        PaintCounter counter;
        std::unique_ptr<juce::Component> window;
    };

    enum class Phase { open, measure, close };

    void timerCallback() override
    {
        stopTimer();

        switch (phase)
        {
            case Phase::open:
                openCase (cases[caseIndex]);
                phase = Phase::measure;
                startTimer (settleMs);
                break;

            case Phase::measure:
                startMeasuring();
                phase = Phase::close;
                startTimer (seconds * 1000);
                break;

            case Phase::close:
                results[caseIndex].push_back (finishMeasuring());
                std::fprintf (stderr, "run %d: %s done\n", run + 1, cases[caseIndex].name);
                closeCase();

                if (++caseIndex == cases.size())
                {
                    caseIndex = 0;

                    if (++run == runs)
                    {
                        juce::MessageManager::getInstance()->stopDispatchLoop();
                        return;
                    }
                }

                phase = Phase::open;
                startTimer (200);
                break;
        }
    }

    void openCase (const Case& c)
    {
        current = std::make_unique<OpenCase>();
        fillPattern (current->processor, c.numNotes);
        current->host = std::make_unique<Host> (current->processor, c.transportRunning);

        if (c.window == Window::editor)
            current->window.reset (current->processor.createEditorIfNeeded());
        else if (c.window == Window::empty)
            current->window = std::make_unique<EmptyWindow>();
        else if (c.window == Window::emptyWithMovingLine)
            current->window = std::make_unique<EmptyWindowWithMovingLine>();

        if (auto* window = current->window.get())
        {
            if (c.window != Window::editor)
                window->setSize (700, 500);

            // As a plug-in host shows an editor: a window of its own on the desktop.
            window->setTopLeftPosition (0, 0);
            window->addToDesktop (0);
            window->setVisible (true);
            window->addAndMakeVisible (current->counter);
            current->counter.setBounds (window->getLocalBounds());
        }
    }

    void startMeasuring()
    {
        current->counter.paints = 0;
        current->counter.pixels = 0.0;
        wallStart = juce::Time::getMillisecondCounterHiRes();
        processStart = processCpuSeconds();
        threadStart = callingThreadCpuSeconds();
        xStart = otherProcessCpuSeconds (xServerPid);
    }

    Figures finishMeasuring() const
    {
        const auto xEnd = otherProcessCpuSeconds (xServerPid);
        const auto threadEnd = callingThreadCpuSeconds();
        const auto processEnd = processCpuSeconds();
        const auto wallSeconds = (juce::Time::getMillisecondCounterHiRes() - wallStart) * 1.0e-3;
        const auto& counter = current->counter;

        Figures f;
        f.process = 100.0 * (processEnd - processStart) / wallSeconds;
        f.messageThread = 100.0 * (threadEnd - threadStart) / wallSeconds;
        f.xServer = xStart >= 0.0 && xEnd >= 0.0 ? 100.0 * (xEnd - xStart) / wallSeconds : -1.0;
        f.paintsPerSecond = (double) counter.paints / wallSeconds;
        f.kiloPixelsPerPaint = counter.paints > 0 ? counter.pixels / (double) counter.paints * 1.0e-3 : 0.0;
        return f;
    }

    void closeCase()
    {
        if (current->window != nullptr)
            current->window->removeChildComponent (&current->counter);

        current->window.reset();
        current.reset();
    }

    const std::vector<Case> cases;
    const int runs, seconds, xServerPid;
    std::vector<std::vector<Figures>> results;

    std::unique_ptr<OpenCase> current;
    Phase phase = Phase::open;
    size_t caseIndex = 0;
    int run = 0;
    double wallStart = 0.0, processStart = 0.0, threadStart = 0.0, xStart = 0.0;
};

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

Figures medianOf (const std::vector<Figures>& runs)
{
    const auto column = [&runs] (double Figures::*member)
    {
        std::vector<double> values;
        for (const auto& r : runs)
            values.push_back (r.*member);
        return median (values);
    };

    return { column (&Figures::process), column (&Figures::messageThread), column (&Figures::xServer),
             column (&Figures::paintsPerSecond), column (&Figures::kiloPixelsPerPaint) };
}

int argumentAfter (const juce::StringArray& args, const char* option, int fallback)
{
    const auto index = args.indexOf (option);
    return index >= 0 && index + 1 < args.size() ? args[index + 1].getIntValue() : fallback;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    const auto seconds = std::max (1, argumentAfter (args, "--seconds", 10));
    const auto runs = std::max (1, argumentAfter (args, "--runs", 3));

    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
    {
        std::fprintf (stderr, "window_cpu_benchmark needs an X display (DISPLAY)\n");
        return 1;
    }

    const auto xServerPid = argumentAfter (args, "--xserver-pid", findXServerPid());

    juce::ScopedJuceInitialiser_GUI gui;

    std::vector<Case> cases {
        { "no window, running", Window::none, 5, true },
        { "window, 5 notes, running", Window::editor, 5, true },
        { "window, 5 notes, stopped", Window::editor, 5, false },
        { "window, 100 notes, running", Window::editor, 100, true },
        { "window, 100 notes, stopped", Window::editor, 100, false },
        { "window, 1000 notes, running", Window::editor, 1000, true },
        { "window, 1000 notes, stopped", Window::editor, 1000, false },
        { "empty framework window, running", Window::empty, 0, true },
        { "empty framework window, stopped", Window::empty, 0, false },
        { "empty window + moving line, running", Window::emptyWithMovingLine, 0, true },
    };

    if (const auto only = args.indexOf ("--only"); only >= 0 && only + 1 < args.size())
        cases.erase (std::remove_if (cases.begin(), cases.end(),
                                     [text = args[only + 1]] (const Case& c) { return ! juce::String (c.name).contains (text); }),
                     cases.end());

    if (cases.empty())
    {
        std::fprintf (stderr, "no case matches\n");
        return 1;
    }

    const auto numCases = cases.size();

    std::printf ("%d run(s) of %d s per case, median shown; X server pid %d%s\n", runs, seconds, xServerPid,
                 xServerPid > 0 ? "" : " (not found: no X server column)");
    std::fflush (stdout);

    // Cases are interleaved run by run, so that a busy machine disturbs each alike.
    BenchmarkRun benchmarkRun (cases, runs, seconds, xServerPid);
    juce::MessageManager::getInstance()->runDispatchLoop();
    const auto results = benchmarkRun.takeResults();

    std::vector<Figures> medians;
    for (const auto& r : results)
        medians.push_back (medianOf (r));

    // The empty window with the same transport state is each editor case's
    // floor; with the transport running, the empty window that moves a line
    // as the play cursor moves is the framework's own cost of any moving
    // cursor, which the editor cannot go below.
    const auto medianOfCase = [&] (Window window, bool running) -> const Figures*
    {
        for (size_t i = 0; i < numCases; ++i)
            if (cases[i].window == window && cases[i].transportRunning == running)
                return &medians[i];
        return nullptr;
    };

    const auto excess = [] (const Figures& m, const Figures* reference)
    {
        if (reference == nullptr)
            return juce::String();

        const auto xKnown = m.xServer >= 0.0 && reference->xServer >= 0.0;
        return juce::String ((m.messageThread + (xKnown ? m.xServer : 0.0))
                                 - (reference->messageThread + (xKnown ? reference->xServer : 0.0)), 2);
    };

    std::printf ("\nCPU in %% of one core\n");
    std::printf ("| %-36s | %7s | %7s | %8s | %16s | %18s | %8s | %9s |\n", "case", "process", "message", "X server",
                 "msg+X over empty", "msg+X over line", "paints/s", "kpx/paint");
    std::printf ("|%s|%s|%s|%s|%s|%s|%s|%s|\n", "---", "---", "---", "---", "---", "---", "---", "---");

    for (size_t i = 0; i < numCases; ++i)
    {
        const auto& c = cases[i];
        const auto& m = medians[i];
        juce::String overEmpty, overLine;

        if (c.window != Window::none && c.window != Window::empty)
            overEmpty = excess (m, medianOfCase (Window::empty, c.transportRunning));

        if (c.window == Window::editor && c.transportRunning)
            overLine = excess (m, medianOfCase (Window::emptyWithMovingLine, true));

        std::printf ("| %-36s | %7.2f | %7.2f | %8s | %16s | %18s | %8.1f | %9.1f |\n", c.name, m.process, m.messageThread,
                     m.xServer >= 0.0 ? juce::String (m.xServer, 2).toRawUTF8() : "n/a",
                     overEmpty.toRawUTF8(), overLine.toRawUTF8(),
                     m.paintsPerSecond, m.kiloPixelsPerPaint);
    }

    return 0;
}
