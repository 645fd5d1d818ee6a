/*
 * Builds the plug-in instance and holds its settings setters and single-note edits. Every setter
 * clamps its value through settingRanges, stores it, then copies all settings into each voice with
 * updateVoices. Every note edit changes `notes` and ends with publishPattern, so the audio thread
 * only sees whole patterns. toggleNote and removeNote record an undo step before changing
 * anything; moveNote and setNoteLength do not.
 */
#include "PluginProcessor.h"

#include "SettingRanges.h"
#include "SineWaveVoice.h"
#include "editor/PluginEditor.h"
#include "operations/SeededOperations.h"

namespace
{
// Four voices stay under RealtimeSynthesiser's fixed limit of 16, so voice stealing takes its
// heap-free path.
constexpr int numVoices = 4;
} // namespace

// The disabled mono input is never read. The framework's LV2 client turns
// every bus into ports and copies from an optional input port without
// checking that the host connected it, and the CLAP bridge enables every bus
// and offers it as an audio port, so as LV2 and as CLAP the plug-in has no
// input.
VelmarinoAudioProcessor::VelmarinoAudioProcessor()
    : juce::AudioProcessor ([]
      {
          // The bus layout is built in a lambda because the base class needs it before the
          // constructor body runs; the mono input is added disabled.
          BusesProperties buses;
          if (juce::PluginHostType::getPluginLoadedAs() != wrapperType_LV2 && ! isBeingBuiltForClap())
              buses = buses.withInput ("Input", juce::AudioChannelSet::mono(), false);
          return buses.withOutput ("Output", juce::AudioChannelSet::stereo(), true);
      }())
{
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new SineWaveVoice());
    synth.addSound (new SineWaveSound());

    juce::Random random;
    // Each instance starts from a differently seeded pattern.
    random.setSeedRandomly();
    notes = velmarino::seeded::initialPattern (random, totalSteps);

    // The voices get the default settings, and the first snapshot is published before the host can
    // run a block.
    updateVoices();
    publishPattern();
}

VelmarinoAudioProcessor::~VelmarinoAudioProcessor() = default;

//==============================================================================
const juce::String VelmarinoAudioProcessor::getName() const { return "Velmarino"; }
double VelmarinoAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VelmarinoAudioProcessor::acceptsMidi() const { return true; }
bool VelmarinoAudioProcessor::producesMidi() const { return false; }
bool VelmarinoAudioProcessor::isMidiEffect() const { return false; }
bool VelmarinoAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* VelmarinoAudioProcessor::createEditor()
{
    return new VelmarinoAudioProcessorEditor (*this);
}

int VelmarinoAudioProcessor::getNumPrograms() { return 1; }
int VelmarinoAudioProcessor::getCurrentProgram() { return 0; }
void VelmarinoAudioProcessor::setCurrentProgram (int) {}

// The one program needs a name: the VST3 wrapper presents a program list to
// hosts, and VST3 validation rejects a program without one.
const juce::String VelmarinoAudioProcessor::getProgramName (int) { return "Default"; }
void VelmarinoAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VelmarinoAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // A host may leave the input off; when on, it must be mono, and the output may be mono or
    // stereo.
    const bool inputOk = input.isDisabled() || input == juce::AudioChannelSet::mono();
    const bool outputOk = output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo();
    return inputOk && outputOk;
}

//==============================================================================
void VelmarinoAudioProcessor::setWaveformType (int type)
{
    waveformType = type;
    updateVoices();
}

void VelmarinoAudioProcessor::setAttackTime (float seconds)
{
    attackTime = settingRanges::envelopeTime (seconds);
    updateVoices();
}

void VelmarinoAudioProcessor::setDecayTime (float seconds)
{
    decayTime = settingRanges::envelopeTime (seconds);
    updateVoices();
}

void VelmarinoAudioProcessor::setSustainLevel (float level)
{
    sustainLevel = settingRanges::sustainLevel (level);
    updateVoices();
}

void VelmarinoAudioProcessor::setReleaseTime (float seconds)
{
    releaseTime = settingRanges::envelopeTime (seconds);
    updateVoices();
}

void VelmarinoAudioProcessor::setPitchShiftSemitones (int semitones)
{
    pitchShiftSemitones = settingRanges::pitchShift (semitones);
    updateVoices();
}

void VelmarinoAudioProcessor::setVolumeLevel (float level)
{
    volumeLevel = settingRanges::volumeLevel (level);
    updateVoices();
}

void VelmarinoAudioProcessor::updateVoices()
{
    for (int i = 0; i < synth.getNumVoices(); ++i)
    {
        // Only SineWaveVoice voices are updated; any other voice type is skipped by the cast.
        if (auto* voice = dynamic_cast<SineWaveVoice*> (synth.getVoice (i)))
        {
            voice->waveformType = waveformType;
            voice->attackTime = attackTime;
            voice->decayTime = decayTime;
            // Sustain and volume are clamped again because these public fields can be written
            // without their setters.
            voice->sustainLevel = settingRanges::sustainLevel (sustainLevel);
            voice->releaseTime = releaseTime;
            voice->pitchShiftSemitones = pitchShiftSemitones;
            voice->volumeLevel = settingRanges::volumeLevel (volumeLevel);
        }
    }
}

//==============================================================================
void VelmarinoAudioProcessor::moveNote (int noteIndex, int newStartStep, int newPitch)
{
    if (noteIndex < 0 || noteIndex >= (int) notes.size())
        return;

    auto& note = notes[(size_t) noteIndex];
    // The start is clamped to 0..totalSteps-1; jmax keeps that range from being inverted when
    // totalSteps is 0.
    const auto start = juce::jlimit (0, juce::jmax (0, totalSteps - 1), newStartStep);

    int pitch;
    // A bass note keeps to the bass range, and any other note keeps to minMidiNote..maxMidiNote.
    // With 36..54, a requested 60 becomes 54.
    if (isBassPitch (note.midiNote))
        pitch = juce::jlimit (lowestBassPitch, highestBassPitch, newPitch);
    else
        pitch = newPitch < minMidiNote ? minMidiNote : juce::jmin (newPitch, maxMidiNote);

    // A note that would run past the loop is pulled back so that it ends on the last step. With 32
    // steps, a length of 4 and a start of 30, the end step would be 33, so the start becomes 28.
    if (start + note.durationSteps - 1 < totalSteps)
        note.startStep = start;
    else
        note.startStep = juce::jmax (0, totalSteps - note.durationSteps);

    note.midiNote = pitch;
    publishPattern();
}

void VelmarinoAudioProcessor::setNoteLength (int noteIndex, int lengthInSteps)
{
    if (noteIndex < 0 || noteIndex >= (int) notes.size())
        return;

    auto& note = notes[(size_t) noteIndex];
    // The length is at least 1 and at most the steps left in the loop. A note starting at step 28
    // of 32, asked for 10 steps, gets 4.
    note.durationSteps = juce::jmin (juce::jmax (lengthInSteps, 1), totalSteps - note.startStep);
    publishPattern();
}

void VelmarinoAudioProcessor::toggleNote (int pitch, int step)
{
    pushUndo();

    // Only a note with the same pitch and the same start step matches. A longer note that merely
    // covers this step does not match, so a new note is added beside it.
    const auto existing = std::find_if (notes.begin(), notes.end(), [&] (const Note& n)
    {
        return n.midiNote == pitch && n.startStep == step;
    });

    if (existing != notes.end())
        notes.erase (existing);
    else
        notes.push_back ({ pitch, step, 1, 100.0f });

    publishPattern();
}

void VelmarinoAudioProcessor::removeNote (int noteIndex)
{
    if (noteIndex < 0 || noteIndex >= (int) notes.size())
        return;

    // The undo step is taken only after the index check, so an index outside the list leaves the
    // history unchanged.
    pushUndo();
    notes.erase (notes.begin() + noteIndex);
    publishPattern();
}

//==============================================================================
void VelmarinoAudioProcessor::publishPattern()
{
    patternHandOver.publish (std::make_unique<PatternSnapshot> (notes, totalSteps));
}

void VelmarinoAudioProcessor::requestSilence() noexcept
{
    // The release store makes writes made before this call visible to a thread that reads the flag
    // with acquire ordering.
    silenceRequested.store (true, std::memory_order_release);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmarinoAudioProcessor();
}
