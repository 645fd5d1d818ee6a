// Long seeded sequences of random pattern operations, checked after every step
// against the pattern invariants and a separate model of the undo history.

#include "operations/SeededOperations.h"
#include "processor/PluginProcessor.h"
#include "processor/RandomDraw.h"

#include <gtest/gtest.h>

#include <iostream>

namespace
{
using BassTemplate = VelmarinoAudioProcessor::BassTemplate;
using Pattern = std::vector<Note>;

struct PlayingHead : public juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override { return info; }
    PositionInfo info;
};

// The history as the operations are meant to keep it, built independently.
struct HistoryModel
{
    std::vector<Pattern> undoStack, redoStack;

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

    ~OperationSequence() { processor.setPlayHead (nullptr); }

    // Runs one random operation; returns its name for failure messages.
    juce::String step()
    {
        const auto before = processor.notes;
        const auto wasEmpty = before.empty();
        const auto [a, b] = selection();
        bool pushes = true;
        juce::String name;

        // Keep the pattern from growing without bound.
        const auto choice = processor.notes.size() > 300 ? 13 : draw (28);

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
                if (a >= 0 && b >= 0)
                    processor.duplicateSelection (juce::jmin (a, b), juce::jmax (a, b), juce::jmax (a, b) - juce::jmin (a, b) + 1);
                else
                    processor.duplicateSelection (a, b, -1);
                pushes = a >= 0 && b >= 0;
                break;
            case 10:
                name << "doubleLoop";
                pushes = processor.totalSteps <= 127;
                processor.doubleLoop();
                break;
            case 11: name << "clearMainNotes"; processor.clearMainNotes (a, b); break;
            case 12: name << "clearBassNotes"; processor.clearBassNotes (a, b); break;
            case 13: name << "clearAllNotes"; processor.clearAllNotes(); break;
            case 14:
                name << "setTotalSteps";
                processor.setTotalSteps (8 + draw (130));
                pushes = false;
                break;
            case 15:
            {
                const auto key = draw (10) == 0 ? draw (300) - 100 : 55 + draw (20);
                name << "setRootNote " << key;
                pushes = juce::jlimit (0, 127, key) != processor.rootNote && ! wasEmpty;
                processor.setRootNote (key);
                break;
            }
            case 16:
            {
                const auto scale = draw (VelmarinoAudioProcessor::numScales);
                name << "setCurrentScale " << scale;
                pushes = scale != processor.currentScale && ! wasEmpty && scale != 0;
                processor.setCurrentScale (scale);
                break;
            }
            case 17:
                name << "pitch range";
                if (draw (2) == 0)
                    processor.setMinMidiNote (draw (140) - 5);
                else
                    processor.setMaxMidiNote (draw (140) - 5);
                pushes = false;
                break;
            case 18:
                name << "storePreset";
                processor.storePreset (draw (10) - 1);
                pushes = false;
                break;
            case 19:
            {
                const auto slot = draw (10) - 1;
                name << "loadPreset " << slot;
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
                for (size_t i = 0; i < processor.notes.size(); ++i)
                    if (processor.notes[i].startStep < processor.totalSteps)
                        visible.push_back ((int) i);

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
                if (model.undoStack.empty())
                    checkEqual (processor.notes, before, name);
                else
                {
                    ++restoredByUndo;
                    model.redoStack.push_back (before);
                    checkEqual (processor.notes, model.undoStack.back(), name);
                    model.undoStack.pop_back();
                }
                return name;
            case 23:
            case 24:
            case 25:
                name << "redo";
                processor.redo();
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

        if (pushes)
            model.push (before);

        return name;
    }

    void checkInvariants (const juce::String& name)
    {
        SCOPED_TRACE (name.toStdString());

        for (const auto& n : processor.notes)
        {
            ASSERT_GE (n.midiNote, 0);
            ASSERT_LE (n.midiNote, 127);
            ASSERT_GE (n.durationSteps, 1);
            ASSERT_GE (n.startStep, 0);
        }

        ASSERT_GE (processor.totalSteps, 16);
        ASSERT_LE (processor.totalSteps, 128);
        ASSERT_LE (processor.undoStack.size(), 20u);
        ASSERT_LE (processor.undoStack.size() + processor.redoStack.size(), 20u);
        ASSERT_TRUE (processor.undoStack == model.undoStack);
        ASSERT_TRUE (processor.redoStack == model.redoStack);
        largestPattern = juce::jmax (largestPattern, processor.notes.size());
    }

    // The audio thread plays whatever was published last.
    void playOneBlock()
    {
        head.info.setPpqPosition (draw (1000) * 0.1);
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    VelmarinoAudioProcessor processor;
    int restoredByUndo = 0, restoredByRedo = 0;
    size_t largestPattern = 0;

private:
    int draw (int n) { return randomInt (driver, n); }

    // Mostly editor-like selections, in either order, sometimes past the loop.
    std::pair<int, int> selection()
    {
        if (draw (4) == 0)
            return { -1, -1 };
        if (draw (10) == 0)
            return { draw (2) == 0 ? -1 : draw (200), -1 };
        return { draw (140), draw (140) };
    }

    std::pair<int, bool> lengthCode()
    {
        static constexpr int codes[] { -1, 1, 2, 4, 8, 16, 101, 102, 104, 108, 116, 0, 7 };
        const auto code = codes[draw ((int) std::size (codes))];
        return code >= 100 ? std::pair { code - 100, true } : std::pair { code, false };
    }

    void checkEqual (const Pattern& actual, const Pattern& expected, const juce::String& name)
    {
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
        OperationSequence sequence (seed * 7919);

        for (int i = 0; i < stepsPerSequence; ++i)
        {
            const auto name = sequence.step();
            sequence.checkInvariants (juce::String (seed) + " step " + juce::String (i) + ": " + name);
            if (::testing::Test::HasFatalFailure() || ::testing::Test::HasNonfatalFailure())
                return;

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
    std::cout << "undos " << restoredByUndo << ", redos " << restoredByRedo << ", largest pattern " << largestPattern << std::endl;
}
