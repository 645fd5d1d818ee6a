// Long seeded sequences of random pattern operations, checked after every step
// against the pattern invariants and a separate model of the undo history.

#include "operations/SeededOperations.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <limits>

namespace
{
using BassTemplate = VelmarinoAudioProcessor::BassTemplate;
using Pattern = std::vector<Note>;

// Gives the processor a position the test sets directly: playing, a tempo, and before each block a
// position in quarter notes.
struct PlayingHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// The history as the operations are meant to keep it, built independently.
struct HistoryModel
{
    // Each entry is a whole pattern as it was before an operation.
    std::vector<Pattern> undoStack, redoStack;

    // Mirrors the rule the processor should keep: at most 20 undo entries, the oldest dropped
    // first, and each new entry empties the redo list.
    void push (const Pattern& before)
    {
        undoStack.push_back (before);
        if (undoStack.size() > 20)
            undoStack.erase (undoStack.begin());
        redoStack.clear();
    }
};

class OperationSequence
{
public:
    // Six random notes on pitches 36..95, steps 0..31, lengths 1..4; publishPattern hands them to
    // the audio side before playback is prepared at 48 kHz with 256-sample blocks.
    explicit OperationSequence (juce::int64 seed) : driver (seed)
    {
        processor.notes.clear();
        for (int i = 0; i < 6; ++i)
            processor.notes.push_back ({ 36 + draw (60), draw (32), 1 + draw (4), 100.0f });
        processor.publishPattern();

        head.info.setIsPlaying (true);
        head.info.setBpm (120.0);
        processor.setPlayHead (&head);
        processor.setRateAndBufferSizeDetails (48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
    }

    // Clears the play head first, because head is declared after processor and is destroyed before
    // it.
    ~OperationSequence() { processor.setPlayHead (nullptr); }

    // Runs one random operation; returns its name for failure messages.
    juce::String step()
    {
        // The pattern before the operation: the entry the model expects pushed, or the result
        // expected when undo or redo has nothing to restore.
        const auto before = processor.notes;
        const auto wasEmpty = before.empty();
        const auto [a, b] = selection();
        // Whether this operation should add an undo entry; cases that push only in some states set
        // it themselves.
        bool pushes = true;
        juce::String name;

        // Keep the pattern from growing without bound.
        const auto choice = processor.notes.size() > 300 ? 13 : draw (28);

        // Over 300 notes the choice is forced to clearAllNotes; otherwise draw(28) picks 0..27,
        // giving undo two of the 28 cases and redo three.
        switch (choice)
        {
            case 0:
            {
                const auto [length, mono] = lengthCode();
                name << "generateRandomNotes " << a << " " << b << " " << length << (mono ? " mono" : "");
                velmarino::seeded::generateRandomNotes (processor, driver, a, b, draw (21) - 1, length, mono);
                break;
            }
            case 1:
            {
                const auto [length, mono] = lengthCode();
                name << "addRandomNotes " << a << " " << b << " " << length << (mono ? " mono" : "");
                velmarino::seeded::addRandomNotes (processor, driver, a, b, draw (21) - 1, length, mono);
                break;
            }
            case 2:
                name << "generateBassLine " << a << " " << b;
                velmarino::seeded::generateBassLine (processor, driver, static_cast<BassTemplate> (draw (5)), a, b);
                break;
            case 3: name << "randomizePitches"; velmarino::seeded::randomizePitches (processor, driver, a, b); break;
            case 4: name << "randomizeBassPitches"; velmarino::seeded::randomizeBassPitches (processor, driver, a, b); break;
            case 5: name << "randomizeTiming"; velmarino::seeded::randomizeTiming (processor, driver, a, b); break;
            case 6: name << "randomizeBassTiming"; velmarino::seeded::randomizeBassTiming (processor, driver, a, b); break;
            case 7: name << "thinNotes"; velmarino::seeded::thinNotes (processor, driver, a, b); break;
            case 8:
                name << "shiftNotes";
                processor.shiftNotes (draw (2) == 0 ? -1 : 1);
                break;
            case 9:
                name << "duplicateSelection " << a << " " << b;
                // With both ends set the range is put in order and its width passed as the third
                // argument, so a = 9, b = 2 passes 2, 9 and 8; with an end unset nothing should be
                // pushed.
                if (a >= 0 && b >= 0)
                    processor.duplicateSelection (juce::jmin (a, b), juce::jmax (a, b), juce::jmax (a, b) - juce::jmin (a, b) + 1);
                else
                    processor.duplicateSelection (a, b, -1);
                pushes = a >= 0 && b >= 0;
                break;
            case 10:
                name << "doubleLoop";
                // doubleLoop should push only while the loop can still grow, at 127 steps or
                // fewer.
                pushes = processor.totalSteps <= 127;
                processor.doubleLoop();
                break;
            case 11: name << "clearMainNotes"; processor.clearMainNotes (a, b); break;
            case 12: name << "clearBassNotes"; processor.clearBassNotes (a, b); break;
            case 13: name << "clearAllNotes"; processor.clearAllNotes(); break;
            case 14:
                name << "setTotalSteps";
                // draw(130) gives 8..137, reaching below 16 and above 128 so that the checks on
                // totalSteps see the limits applied.
                processor.setTotalSteps (8 + draw (130));
                pushes = false;
                break;
            case 15:
            {
                // Mostly keys 55..74, one time in ten anything from -100 to 199, to reach the
                // clamp to 0..127.
                const auto key = draw (10) == 0 ? draw (300) - 100 : 55 + draw (20);
                name << "setRootNote " << key;
                // An entry is expected only if the clamped key differs from the current one and
                // there are notes to change.
                pushes = juce::jlimit (0, 127, key) != processor.rootNote && ! wasEmpty;
                processor.setRootNote (key);
                break;
            }
            case 16:
            {
                const auto scale = draw (VelmarinoAudioProcessor::numScales);
                name << "setCurrentScale " << scale;
                // Scale 0 never pushes, nor does the current scale, nor any change on an empty
                // pattern.
                pushes = scale != processor.currentScale && ! wasEmpty && scale != 0;
                processor.setCurrentScale (scale);
                break;
            }
            case 17:
                name << "pitch range";
                // Either end of the pitch range gets a value from -5 to 134; neither should add
                // history.
                if (draw (2) == 0)
                    processor.setMinMidiNote (draw (140) - 5);
                else
                    processor.setMaxMidiNote (draw (140) - 5);
                pushes = false;
                break;
            case 18:
                name << "storePreset";
                // Slots -1..8, including -1.
                processor.storePreset (draw (10) - 1);
                pushes = false;
                break;
            case 19:
            {
                const auto slot = draw (10) - 1;
                name << "loadPreset " << slot;
                // Loading should push only if the slot holds data, so presetHasData is asked
                // before the load.
                pushes = processor.presetHasData (slot);
                processor.loadPreset (slot);
                break;
            }
            case 20:
                name << "toggleNote";
                processor.toggleNote (12 + draw (73), draw (processor.totalSteps));
                break;
            case 26:
            case 27:
            {
                // A drag on the grid: one history entry, then the edit, on a
                // note the grid shows (one that starts inside the loop).
                std::vector<int> visible;
                // Only notes starting inside the loop are candidates, as the grid draws no others.
                for (size_t i = 0; i < processor.notes.size(); ++i)
                    if (processor.notes[i].startStep < processor.totalSteps)
                        visible.push_back ((int) i);

                // pushUndo comes before the edit, as a drag does, so exactly one entry is expected
                // even when no note is visible to edit.
                processor.pushUndo();
                if (! visible.empty())
                {
                    const auto index = visible[(size_t) draw ((int) visible.size())];
                    if (choice == 26)
                    {
                        name << "setNoteLength";
                        processor.setNoteLength (index, 1 + draw (processor.totalSteps));
                    }
                    else
                    {
                        name << "moveNote";
                        processor.moveNote (index, draw (processor.totalSteps), 12 + draw (73));
                    }
                }
                break;
            }
            case 21:
            case 22:
                name << "undo";
                processor.undo();
                // With the model's undo list empty, undo must leave the notes as they were;
                // otherwise the notes must equal the model's last entry, and the state before
                // moves onto the redo list.
                if (model.undoStack.empty())
                    checkEqual (processor.notes, before, name);
                else
                {
                    ++restoredByUndo;
                    model.redoStack.push_back (before);
                    checkEqual (processor.notes, model.undoStack.back(), name);
                    model.undoStack.pop_back();
                }
                // Returns early so the push below does not run for undo.
                return name;
            case 23:
            case 24:
            case 25:
                name << "redo";
                processor.redo();
                // Redo mirrors undo: the state before goes back onto the undo list, and the redo
                // list is not cleared.
                if (model.redoStack.empty())
                    checkEqual (processor.notes, before, name);
                else
                {
                    ++restoredByRedo;
                    model.undoStack.push_back (before);
                    checkEqual (processor.notes, model.redoStack.back(), name);
                    model.redoStack.pop_back();
                }
                return name;
        }

        // The model records what the operation should have pushed; checkInvariants then compares
        // both stacks entry for entry.
        if (pushes)
            model.push (before);

        return name;
    }

    void checkInvariants (const juce::String& name)
    {
        SCOPED_TRACE (name.toStdString());

        // ASSERT in a void method returns from it on failure; the caller checks HasFatalFailure.
        for (const auto& n : processor.notes)
        {
            ASSERT_GE (n.midiNote, 0);
            ASSERT_LE (n.midiNote, 127);
            ASSERT_GE (n.durationSteps, 1);
            ASSERT_GE (n.startStep, 0);
        }

        // Any operation must keep the loop within 16..128 and the whole history within 20 entries.
        ASSERT_GE (processor.totalSteps, 16);
        ASSERT_LE (processor.totalSteps, 128);
        ASSERT_LE (processor.undoStack.size(), 20u);
        ASSERT_LE (processor.undoStack.size() + processor.redoStack.size(), 20u);
        ASSERT_TRUE (processor.undoStack == model.undoStack);
        ASSERT_TRUE (processor.redoStack == model.redoStack);
        // Records the largest pattern seen, for the coverage check at the end.
        largestPattern = juce::jmax (largestPattern, processor.notes.size());
    }

    // The audio thread plays whatever was published last.
    void playOneBlock()
    {
        // A position from 0.0 to 99.9 quarter notes in tenths, so blocks land anywhere in and
        // beyond the loop.
        head.info.setPpqPosition (draw (1000) * 0.1);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    VelmarinoAudioProcessor processor;
    int restoredByUndo = 0, restoredByRedo = 0;
    size_t largestPattern = 0;

private:
    // randomInt draws from the shared driver, so every choice in a sequence follows from its seed.
    int draw (int n) { return randomInt (driver, n); }

    // Mostly editor-like selections, in either order, sometimes past the loop.
    std::pair<int, int> selection()
    {
        // One selection in four is (-1, -1); of the rest one in ten has only a start, sometimes
        // -1; the others are two steps from 0..139 in either order, reaching past the largest loop
        // of 128.
        if (draw (4) == 0)
            return { -1, -1 };
        if (draw (10) == 0)
            return { draw (2) == 0 ? -1 : draw (200), -1 };
        return { draw (140), draw (140) };
    }

    std::pair<int, bool> lengthCode()
    {
        // Codes of 100 and more mean mono with length code - 100, so 104 becomes length 4, mono;
        // -1, 0 and 7 pass through as they are.
        static constexpr int codes[] { -1, 1, 2, 4, 8, 16, 101, 102, 104, 108, 116, 0, 7 };
        const auto code = codes[draw ((int) std::size (codes))];
        return code >= 100 ? std::pair { code - 100, true } : std::pair { code, false };
    }

    void checkEqual (const Pattern& actual, const Pattern& expected, const juce::String& name)
    {
        // EXPECT rather than ASSERT, so the step finishes and the failure carries the step's name.
        EXPECT_TRUE (actual == expected) << name;
    }

    juce::Random driver;
    HistoryModel model;
    PlayingHead head;
};
} // namespace

TEST (OperationsProperty, RandomSequencesKeepThePatternSoundAndTheHistoryExact)
{
    constexpr int numSequences = 4;
    constexpr int stepsPerSequence = 1500;
    int restoredByUndo = 0, restoredByRedo = 0;
    size_t largestPattern = 0;

    for (juce::int64 seed = 1; seed <= numSequences; ++seed)
    {
        // Seeds 7919, 15838, 23757 and 31676 keep each sequence repeatable.
        OperationSequence sequence (seed * 7919);

        for (int i = 0; i < stepsPerSequence; ++i)
        {
            const auto name = sequence.step();
            sequence.checkInvariants (juce::String (seed) + " step " + juce::String (i) + ": " + name);
            // Stops at the first failing step, so one broken invariant is reported once instead of
            // at every later step.
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
                return;

            // A block every ten steps plays the published pattern while the operations keep
            // changing it.
            if (i % 10 == 0)
                sequence.playOneBlock();
        }

        restoredByUndo += sequence.restoredByUndo;
        restoredByRedo += sequence.restoredByRedo;
        largestPattern = juce::jmax (largestPattern, sequence.largestPattern);
    }

    // The sequences really exercised the history and grew real patterns.
    EXPECT_GT (restoredByUndo, 200);
    EXPECT_GT (restoredByRedo, 50);
    EXPECT_GT (largestPattern, 50u);
    // Prints the counts so that the coverage can be read from the test output.
    std::cout << "undos " << restoredByUndo << ", redos " << restoredByRedo << ", largest pattern " << largestPattern << std::endl;
}

//==============================================================================
TEST (OperationsProperty, ValuesRestoredOutOfRangeNeverCrashOrMakeNewGarbage)
{
    constexpr auto intMin = std::numeric_limits<int>::min();
    constexpr auto intMax = std::numeric_limits<int>::max();

    // Notes with values no operation should make: pitches outside 0..127, negative or huge starts
    // and lengths, a zero length, and two notes of pitch 64 sharing step 9.
    const Pattern oddNotes {
        { -50, 3, 2, 100.0f }, { 500, 0, 1, 100.0f }, { 60, -20, 4, 100.0f }, { 61, 2000000, 1, 100.0f },
        { 20, 5, 0, 100.0f }, { 70, 1, -3, 100.0f }, { 40, 0, intMax, 100.0f }, { intMin, intMax, intMin, 100.0f },
        { 31, 7, 2, 100.0f }, { 12, 0, 2, 100.0f }, { 64, 9, 1, 100.0f }, { 64, 9, 3, 100.0f },
    };

    struct State { const char* what; int totalSteps; int scale; int root; int min; int max; };
    // Processor states with a loop outside 16..128, unknown scales, keys at the int limits, and
    // pitch ranges reversed or extreme.
    const State states[] {
        { "no steps", 0, 1, 60, 36, 54 },
        { "negative loop", -5, 2, 60, 36, 54 },
        { "odd loop", 17, 1, 60, 36, 54 },
        { "huge loop", 1000000, 1, 60, 36, 54 },
        { "unknown scale", 32, 99, 60, 36, 54 },
        { "negative scale", 32, -7, 60, 36, 54 },
        { "key far below", 32, 1, intMin, 36, 54 },
        { "key far above", 32, 3, intMax, 36, 54 },
        { "pitch range out of range", 32, 1, 60, 500, -40 },
        { "pitch range extreme", 32, 0, 60, intMin, intMax },
    };

    using Operation = std::function<void (VelmarinoAudioProcessor&, int, int)>;
    // Each entry is one user operation called with the selection ends; ">" passes intMax as the
    // shift and "Duplicate far" passes it as the third argument.
    const std::vector<std::pair<const char*, Operation>> operations {
        { "New", [] (auto& p, int a, int b) { p.generateRandomNotes (a, b, 5, -1, false); } },
        { "New mono", [] (auto& p, int a, int b) { p.generateRandomNotes (a, b, 5, 1, true); } },
        { "Add", [] (auto& p, int a, int b) { p.addRandomNotes (a, b, 5, 16, false); } },
        { "bass note", [] (auto& p, int a, int b) { p.generateBassLine (BassTemplate::bassNote, a, b); } },
        { "var1", [] (auto& p, int a, int b) { p.generateBassLine (BassTemplate::var1, a, b); } },
        { "Randomize Pitches", [] (auto& p, int a, int b) { p.randomizePitches (a, b); } },
        { "R-pitch", [] (auto& p, int a, int b) { p.randomizeBassPitches (a, b); } },
        { "timing", [] (auto& p, int a, int b) { p.randomizeTiming (a, b); } },
        { "Timing", [] (auto& p, int a, int b) { p.randomizeBassTiming (a, b); } },
        { "thin", [] (auto& p, int a, int b) { p.thinNotes (a, b); } },
        { "<", [] (auto& p, int, int) { p.shiftNotes (-1); } },
        { ">", [] (auto& p, int, int) { p.shiftNotes (intMax); } },
        { "Duplicate", [] (auto& p, int a, int b) { p.duplicateSelection (a, b, -1); } },
        { "Duplicate far", [] (auto& p, int a, int b) { p.duplicateSelection (a, b, intMax); } },
        { "x2", [] (auto& p, int, int) { p.doubleLoop(); } },
        { "Clear main", [] (auto& p, int a, int b) { p.clearMainNotes (a, b); } },
        { "Clear bass", [] (auto& p, int a, int b) { p.clearBassNotes (a, b); } },
        { "key", [] (auto& p, int, int) { p.setRootNote (62); } },
        { "scale", [] (auto& p, int, int) { p.setCurrentScale (16); } },
        { "store and load", [] (auto& p, int, int) { p.storePreset (0); p.loadPreset (0); } },
        { "undo and redo", [] (auto& p, int, int) { p.undo(); p.redo(); } },
    };

    // An empty selection, a reversed one, one running to intMax, one wholly at intMax and one
    // reversed from intMax - 1.
    const std::pair<int, int> selections[] { { -1, -1 }, { 9, 2 }, { 0, intMax }, { intMax, intMax }, { intMax - 1, 3 } };

    VelmarinoAudioProcessor processor;

    for (const auto& state : states)
    {
        for (const auto& [name, operation] : operations)
        {
            for (const auto& [a, b] : selections)
            {
                SCOPED_TRACE (testing::Message() << state.what << ", " << name << ", " << a << ".." << b);

                // Each run starts from the same odd notes and the state's fields, with no redo, so
                // runs do not affect one another.
                processor.notes = oddNotes;
                processor.totalSteps = state.totalSteps;
                processor.currentScale = state.scale;
                processor.rootNote = state.root;
                processor.minMidiNote = state.min;
                processor.maxMidiNote = state.max;
                // One undo entry holding the odd notes, so that "undo and redo" has something to
                // restore.
                processor.undoStack = { oddNotes };
                processor.redoStack.clear();

                operation (processor, a, b);

                // Whatever the operation made itself is sound; damaged values
                // it did not touch are carried along as they were.
                const auto carried = [&] (auto field, int value)
                {
                    // True when some odd note has the same value in that field; a length of -3 may
                    // remain only because the note {70, 1, -3} brought it in.
                    return std::any_of (oddNotes.begin(), oddNotes.end(), [&] (const Note& n) { return n.*field == value; });
                };

                for (const auto& n : processor.notes)
                {
                    // A value out of range passes only if it was carried in; one the operation
                    // made itself must be in range.
                    EXPECT_TRUE ((n.midiNote >= 0 && n.midiNote <= 127) || carried (&Note::midiNote, n.midiNote)) << n.midiNote;
                    EXPECT_TRUE (n.durationSteps >= 1 || carried (&Note::durationSteps, n.durationSteps)) << n.durationSteps;
                    EXPECT_TRUE (n.startStep >= 0 || carried (&Note::startStep, n.startStep)) << n.startStep;
                }

                // However the history is pushed or restored, it stays at 20 entries or fewer.
                EXPECT_LE (processor.undoStack.size(), 20u);
            }
        }
    }
}
