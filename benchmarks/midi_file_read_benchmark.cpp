// Time to read a dropped MIDI file, on the message thread: a file the export
// writes, and the largest files the import accepts (4 MB) built to cost the
// reader the most. Prints milliseconds per read and MB per second.

#include "operations/MidiFileReader.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
using Bytes = std::vector<std::uint8_t>;

void appendBigEndian (Bytes& out, std::uint32_t value, int numBytes)
{
    for (int i = numBytes - 1; i >= 0; --i)
        out.push_back ((std::uint8_t) (value >> (8 * i)));
}

Bytes header (int numTracks)
{
    Bytes out { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1 };
    appendBigEndian (out, (std::uint32_t) numTracks, 2);
    appendBigEndian (out, 960, 2);
    return out;
}

void appendTrack (Bytes& out, const Bytes& events)
{
    out.insert (out.end(), { 'M', 'T', 'r', 'k' });
    appendBigEndian (out, (std::uint32_t) events.size(), 4);
    out.insert (out.end(), events.begin(), events.end());
}

const auto maxBytes = (size_t) midiImport::maxFileBytes;

// One track of 4 MB: a note, then notes past the loop's end struck and
// released in running status, three bytes each (about 1.4 million events,
// all of which the reader walks).
Bytes denseEvents()
{
    Bytes events { 0x00, 0x90, 60, 100, 0x60, 60, 0 };
    events.insert (events.end(), { 0x8f, 0xff, 0xff, 0x7f });   // far past step 128
    events.insert (events.end(), { 0x90, 61, 100 });
    for (int key = 0; events.size() + 3 <= maxBytes - 30; key = (key + 1) % 128)
        events.insert (events.end(), { 0x00, (std::uint8_t) key, (std::uint8_t) (key % 2 == 0 ? 0 : 90) });

    auto out = header (1);
    appendTrack (out, events);
    return out;
}

// As many tracks as the header allows, each with one note past the loop's
// end left sounding until its track ends.
Bytes manyTracks()
{
    auto out = header (65535);
    const Bytes events { 0x8f, 0xff, 0xff, 0x7f, 0x90, 60, 100, 0x00, 0xff, 0x2f, 0x00 };
    for (int i = 0; i < 65535; ++i)
        appendTrack (out, events);
    return out;
}

// What "main midi" writes for 2,000 notes on a 128-step loop.
Bytes exportedFile()
{
    VelmarinoAudioProcessor processor;
    juce::Random random (1234);
    processor.notes.clear();
    for (int i = 0; i < 2000; ++i)
        processor.notes.push_back ({ 30 + random.nextInt (55), random.nextInt (128), 1 + random.nextInt (8), 100.0f });

    const auto file = juce::File::createTempFile (".mid");
    processor.writeMidiFile (file.getFullPathName(), MidiExportMode::mainNotes);
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    file.deleteFile();
    return { static_cast<const std::uint8_t*> (data.getData()), static_cast<const std::uint8_t*> (data.getData()) + data.getSize() };
}

void readFile (benchmark::State& state, const Bytes& file)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (midiImport::readPattern (file.data(), file.size()));

    state.SetBytesProcessed ((std::int64_t) state.iterations() * (std::int64_t) file.size());
    state.counters["file_kB"] = (double) file.size() / 1024.0;
}

void BM_ReadExportedFile (benchmark::State& state)  { static const auto file = exportedFile(); readFile (state, file); }
void BM_ReadDenseFourMegabytes (benchmark::State& state) { static const auto file = denseEvents(); readFile (state, file); }
void BM_ReadManyTracks (benchmark::State& state)    { static const auto file = manyTracks(); readFile (state, file); }
} // namespace

BENCHMARK (BM_ReadExportedFile)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadDenseFourMegabytes)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_ReadManyTracks)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
