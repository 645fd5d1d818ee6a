#pragma once

#include "ActiveNoteTable.h"
#include "ClapCapabilities.h"
#include "LV2Transport.h"
#include "Note.h"
#include "PatternHandOver.h"
#include "RealtimeSynthesiser.h"
#include "RelaxedAtomic.h"
#include "operations/MidiFileReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

#if VELMARINO_REALTIME_SANITIZER
 #define VELMARINO_NONBLOCKING [[clang::nonblocking]]
#else
 #define VELMARINO_NONBLOCKING
#endif

// The plug-in instance: the pattern, the settings, the history and preset
// slots, the synthesiser and the playback bookkeeping of the audio thread.
//
// Threads: everything but processBlock runs on the message thread. The audio
// thread never reads `notes` or `totalSteps` directly; after every change to
// either, the message thread calls publishPattern(), and the audio thread picks
// the new snapshot up at the start of its next block.
class VelmarinoAudioProcessor : public juce::AudioProcessor,
                                public ClapCapabilities
{
public:
    VelmarinoAudioProcessor();
    ~VelmarinoAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    // Model (message thread unless noted).
    RealtimeSynthesiser synth;
    std::vector<Note> notes;
    juce::Optional<juce::AudioPlayHead::PositionInfo> lastPosition;   // audio thread
    LV2Transport lv2Transport;                                          // audio thread, as LV2 only
    std::atomic<double> currentStepPosition { 0.0 };                   // written by the audio thread
    ActiveNoteTable activeNotes;                                        // audio thread
    bool wasPlaying = false;                                            // audio thread
    double lastPpqPosition = -1.0;                                      // audio thread
    juce::int32 totalSteps = 32;
    juce::int32 currentScale = 1;
    juce::int32 rootNote = 60;
    juce::int32 minMidiNote = 36;
    juce::int32 maxMidiNote = 54;
    juce::int32 waveformType = 0;
    float attackTime = 0.01f;
    float decayTime = 0.1f;
    float sustainLevel = 0.7f;
    float releaseTime = 0.2f;
    juce::int32 pitchShiftSemitones = 24;
    float volumeLevel = 0.4f;
    RelaxedAtomic<bool> isMuted { false };                              // read by the audio thread
    std::vector<std::vector<Note>> undoStack;
    std::vector<std::vector<Note>> redoStack;
    std::array<Preset, 8> presets;

    static constexpr int maxUndoLevels = 20;
    static constexpr int numPresetSlots = 8;

    //==============================================================================
    // Settings and single-note edits.
    void setWaveformType (int type);
    void setAttackTime (float seconds);
    void setDecayTime (float seconds);
    void setSustainLevel (float level);
    void setReleaseTime (float seconds);
    void setPitchShiftSemitones (int semitones);
    void setVolumeLevel (float level);
    void updateVoices();

    void moveNote (int noteIndex, int newStartStep, int newPitch);
    void setNoteLength (int noteIndex, int lengthInSteps);
    void toggleNote (int pitch, int step);

    // Removes one note as one undo step; an index outside the list does nothing.
    void removeNote (int noteIndex);

    //==============================================================================
    // Hand-over to the audio thread.

    // Publishes the current `notes` and `totalSteps` to the audio thread. Call
    // once after every change to either.
    void publishPattern();

    // Asks the audio thread to forget the sounding pattern notes and silence
    // every voice at once, at the start of its next block.
    void requestSilence() noexcept;

    //==============================================================================
    // Scales and key.
    static constexpr int numScales = 18;
    static const char* getScaleName (int scaleIndex);

    bool isNoteInScale (int midiNote) const;
    std::vector<int> getScaleIntervals() const;
    int snapToScale (int midiNote) const;
    int noteToScaleDegree (int midiNote, int baseNote, int& octave) const;
    int scaleDegreeToNote (int degree, int octave, int baseNote) const;
    void setRootNote (int note);
    void setCurrentScale (int scaleIndex);
    void setMinMidiNote (int note);
    void setMaxMidiNote (int note);
    int randomMainPitch (juce::Random& random) const;
    int randomBassPitch (juce::Random& random) const;

    //==============================================================================
    // Random generation.
    enum class BassTemplate
    {
        bassNote,
        var1,
        var2,
        var3,
        var4
    };

    void generateRandomNotes (int a, int b, int count, int length, bool mono);
    void addRandomNotes (int a, int b, int count, int length, bool mono);
    void generateBassLine (BassTemplate bassTemplate, int a, int b);

    //==============================================================================
    // Transformations.
    void randomizePitches (int a, int b);
    void randomizeBassPitches (int a, int b);
    void randomizeTiming (int a, int b);
    void randomizeBassTiming (int a, int b);
    void thinNotes (int a, int b);
    void shiftNotes (int steps);
    void duplicateSelection (int a, int b, int offset);
    void doubleLoop();
    void clearMainNotes (int a, int b);
    void clearBassNotes (int a, int b);
    void clearAllNotes();
    void setTotalSteps (int steps);

    //==============================================================================
    // History and preset slots.
    void pushUndo();
    void undo();
    void redo();
    bool canUndo() const;
    bool canRedo() const;
    void storePreset (int slot);
    void loadPreset (int slot);
    bool presetHasData (int slot) const;

    //==============================================================================
    // MIDI export: returns `path` once the file was opened for writing, else "".
    juce::String writeMidiFile (const juce::String& path, MidiExportMode mode) const;

    // MIDI import: the notes of a MIDI file and the loop length that holds
    // them replace the pattern as one undo step, and the notes sounding from
    // the old pattern stop. A file that cannot be taken changes nothing; the
    // result says why.
    midiImport::Problem importMidiFile (const juce::File& file);

private:
    void renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept VELMARINO_NONBLOCKING;
    void addPatternEvents (const PatternSnapshot& pattern, double ppq, double samplesPerBeat,
                           int numSamples, juce::MidiBuffer& midiMessages) noexcept VELMARINO_NONBLOCKING;

    PatternHandOver patternHandOver;
    std::atomic<bool> silenceRequested { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelmarinoAudioProcessor)
};
