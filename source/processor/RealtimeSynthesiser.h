#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>

// juce::Synthesiser with the framework's voice-stealing rules, but without the
// heap: the packaged framework clears (and so frees) its list of stealable
// voices on every steal and grows it again on the audio thread. The same
// choice is made here from a fixed array.
class RealtimeSynthesiser : public juce::Synthesiser
{
protected:
    juce::SynthesiserVoice* findVoiceToSteal (juce::SynthesiserSound* soundToPlay, int midiChannel,
                                              int midiNoteNumber) const override
    {
        if (getNumVoices() > maxVoices)
            return juce::Synthesiser::findVoiceToSteal (soundToPlay, midiChannel, midiNoteNumber);

        // Protect the lowest and the highest note that are not yet released.
        juce::SynthesiserVoice* low = nullptr;
        juce::SynthesiserVoice* top = nullptr;

        // Stealable voices, oldest first.
        std::array<juce::SynthesiserVoice*, maxVoices> usable {};
        int numUsable = 0;

        for (auto* voice : voices)
        {
            if (! voice->canPlaySound (soundToPlay))
                continue;

            usable[(size_t) numUsable++] = voice;

            if (! voice->isPlayingButReleased())
            {
                const auto note = voice->getCurrentlyPlayingNote();
                if (low == nullptr || note < low->getCurrentlyPlayingNote())
                    low = voice;
                if (top == nullptr || note > top->getCurrentlyPlayingNote())
                    top = voice;
            }
        }

        std::sort (usable.begin(), usable.begin() + numUsable,
                   [] (const juce::SynthesiserVoice* a, const juce::SynthesiserVoice* b) { return a->wasStartedBefore (*b); });

        // With a single note sounding, the lowest note has precedence.
        if (top == low)
            top = nullptr;

        const auto first = usable.begin();
        const auto last = usable.begin() + numUsable;
        const auto oldestWhere = [&] (auto predicate) -> juce::SynthesiserVoice*
        {
            const auto found = std::find_if (first, last, predicate);
            return found != last ? *found : nullptr;
        };
        const auto unprotected = [&] (const juce::SynthesiserVoice* v) { return v != low && v != top; };

        if (auto* v = oldestWhere ([&] (auto* voice) { return voice->getCurrentlyPlayingNote() == midiNoteNumber; }))
            return v;
        if (auto* v = oldestWhere ([&] (auto* voice) { return unprotected (voice) && voice->isPlayingButReleased(); }))
            return v;
        if (auto* v = oldestWhere ([&] (auto* voice) { return unprotected (voice) && ! voice->isKeyDown(); }))
            return v;
        if (auto* v = oldestWhere (unprotected))
            return v;

        return top != nullptr ? top : low;
    }

private:
    static constexpr int maxVoices = 16;
};
