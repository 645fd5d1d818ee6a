// Fuzz target for the MIDI file reader: any bytes, read as a dropped file
// would be. The reader must neither crash nor read outside the input (the
// sanitizers watch that), must finish quickly (libFuzzer's timeout), and a
// pattern it accepts must be one the grid can show and edit.

#include "operations/MidiFileReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto result = midiImport::readPattern (data, size);

    if (! result.succeeded())
    {
        require (result.notes.empty());
        require (midiImport::describe (result.problem).isNotEmpty());
        return 0;
    }

    require (! result.notes.empty() && (int) result.notes.size() <= midiImport::maxNotes);
    require (result.totalSteps >= 16 && result.totalSteps <= 128 && result.totalSteps % 16 == 0);

    int lastStart = 0;
    for (const auto& note : result.notes)
    {
        require (note.midiNote >= midiImport::lowestPitch && note.midiNote <= midiImport::highestPitch);
        require (note.startStep >= 0 && note.startStep < result.totalSteps);
        require (note.durationSteps >= 1 && note.durationSteps <= (1 << 16));
        require (note.velocity >= 1.0f && note.velocity <= 127.0f);
        lastStart = note.startStep > lastStart ? note.startStep : lastStart;
    }

    // The loop is the shortest that holds every start.
    require (lastStart >= result.totalSteps - 16);

    // No two notes of one pitch overlap.
    auto byPitch = result.notes;
    std::sort (byPitch.begin(), byPitch.end(), [] (const Note& a, const Note& b)
    {
        return a.midiNote != b.midiNote ? a.midiNote < b.midiNote : a.startStep < b.startStep;
    });
    for (size_t i = 1; i < byPitch.size(); ++i)
        if (byPitch[i].midiNote == byPitch[i - 1].midiNote)
            require (byPitch[i - 1].startStep + byPitch[i - 1].durationSteps <= byPitch[i].startStep);

    return 0;
}
