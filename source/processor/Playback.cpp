// Block processing on the audio thread: follow the host's transport, turn the
// pattern's note starts and ends into MIDI events at sample offsets, and let
// the synthesiser render them together with the host's MIDI.

#include "PluginProcessor.h"

#include <cmath>

namespace
{
// Positions reckoned from a host's beats carry rounding errors far below a
// sample; one within this much of a whole sample is taken to lie on it.
constexpr double sampleTolerance = 1.0e-3;

// The sample an event at this (fractional) position falls in: truncated
// toward zero, a position a hair short of a whole sample counting as that
// sample. Non-finite or far-off values (which only absurd transports produce)
// are pinned instead of overflowing.
int truncateOffset (double position) noexcept
{
    if (! (position > -1.0e9))
        return position > 0.0 ? 1000000000 : -1000000000;
    if (position > 1.0e9)
        return 1000000000;
    return static_cast<int> (position + sampleTolerance);
}

int clampOffset (int offset, int numSamples) noexcept
{
    return juce::jlimit (0, juce::jmax (0, numSamples - 1), offset);
}

// x mod length, in [0, length).
double wrapIntoPattern (double position, double patternLength) noexcept
{
    auto wrapped = std::fmod (position, patternLength);
    if (wrapped < 0.0)
        wrapped += patternLength;
    return wrapped;
}

bool isUsableTempo (const juce::Optional<double>& bpm) noexcept
{
    return bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0;
}

juce::Optional<double> usablePpq (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    const auto ppq = position.getPpqPosition();
    if (ppq.hasValue() && std::isfinite (*ppq))
        return ppq;
    return {};
}

constexpr int patternChannel = 1;

void addNoteOff (juce::MidiBuffer& midiMessages, int note, int offset) noexcept
{
    midiMessages.addEvent (juce::MidiMessage::noteOff (patternChannel, note, (juce::uint8) 0), offset);
}
} // namespace

void VelmarinoAudioProcessor::prepareToPlay (double sampleRate, int)
{
    synth.setCurrentPlaybackSampleRate (sampleRate);
    lv2Transport.reset();
}

void VelmarinoAudioProcessor::releaseResources() {}

void VelmarinoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    renderBlock (buffer, midiMessages);
}

// The framework's LV2 client bypasses the plug-in (the host's "enabled" port)
// without calling processBlock. As LV2 the transport is still followed
// through those blocks: the host reports it only when it changes, and the
// pattern would lag behind it once the plug-in plays again.
void VelmarinoAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    if (wrapperType == wrapperType_LV2)
    {
        auto* hostPlayHead = getPlayHead();
        lv2Transport.follow (hostPlayHead != nullptr ? hostPlayHead->getPosition() : juce::Optional<juce::AudioPlayHead::PositionInfo>(),
                             buffer.getNumSamples(), getSampleRate());
    }

    juce::AudioProcessor::processBlockBypassed (buffer, midiMessages);
}

void VelmarinoAudioProcessor::renderBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const auto* pattern = patternHandOver.acquireLatest();
    const auto numSamples = buffer.getNumSamples();

    if (silenceRequested.exchange (false, std::memory_order_acq_rel))
    {
        activeNotes.clear();
        synth.allNotesOff (0, false);
    }

    if (auto* hostPlayHead = getPlayHead())
        lastPosition = hostPlayHead->getPosition();
    else
        lastPosition = {};

    if (wrapperType == wrapperType_LV2)
        lastPosition = lv2Transport.follow (lastPosition, numSamples, getSampleRate());

    const auto patternLength = pattern != nullptr ? pattern->totalSteps * 0.25 : 0.0;
    const auto ppq = lastPosition.hasValue() ? usablePpq (*lastPosition) : juce::Optional<double>();

    currentStepPosition.store (ppq.hasValue() && patternLength > 0.0 ? wrapIntoPattern (*ppq, patternLength) * 4.0 : 0.0);

    const bool playing = lastPosition.hasValue() && lastPosition->getIsPlaying() && isUsableTempo (lastPosition->getBpm());

    if (wasPlaying && ! playing)
    {
        activeNotes.forEach ([&] (int note, double)
        {
            addNoteOff (midiMessages, note, 0);
        });
        activeNotes.clear();
        synth.allNotesOff (0, false);
    }

    wasPlaying = playing;

    for (int channel = 0; channel < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++channel)
        buffer.clear (channel, 0, numSamples);

    // Without a sample rate there is no time base: the block stays silent.
    const auto sampleRate = getSampleRate();
    if (sampleRate <= 0.0)
        return;

    if (playing && pattern != nullptr)
    {
        const auto samplesPerBeat = 60.0 / *lastPosition->getBpm() * sampleRate;
        addPatternEvents (*pattern, ppq.orFallback (0.0), samplesPerBeat, numSamples, midiMessages);
    }

    if (! isMuted)
        synth.renderNextBlock (buffer, midiMessages, 0, numSamples);
}

namespace
{
// A stretch of a block that the pattern plays in one go, from `start` to
// `end` in pattern positions; it restarts once inside when `end` lies past
// the pattern length. A block no longer than the loop is a single span; a
// longer one is played as one span per pass.
struct BlockSpan
{
    double start;
    double end;
    double blockStart;   // pattern position of the block's first sample
    double blockBeats;   // the whole block's length in beats
    double passOrigin;   // how far this span's pass lies past the block's first pass, in beats
    double hostPpq;      // host position of the span's start
    bool blockWraps;     // the block reaches past the loop end: a note from an
                         // earlier block that lasts beyond the span stops at once
};

// Passes one block may play; a block covering more (only absurd tempos or
// block sizes do) plays its first passes and then stays silent, which keeps
// the number of events per block bounded.
constexpr int maxPassesPerBlock = 32;

// Adds the note-ons and note-offs that fall into `span` to the block's MIDI
// buffer and keeps `activeNotes` up to date.
void addSpanEvents (const PatternSnapshot& pattern, ActiveNoteTable& activeNotes, const BlockSpan& span,
                    bool jumpedBack, int numSamples, juce::MidiBuffer& midiMessages) noexcept VELMARINO_NONBLOCKING
{
    const auto patternLength = pattern.totalSteps * 0.25;
    const auto samples = static_cast<double> (numSamples);
    const auto spanStart = span.start;
    const auto spanEnd = span.end;
    const auto hostPpq = span.hostPpq;
    const bool wraps = spanEnd > patternLength;
    const auto wrapPoint = (patternLength - span.blockStart) / span.blockBeats * samples;
    const auto afterWrap = spanEnd - patternLength;

    // Sample offsets count from the block's first sample, across every pass.
    const auto offsetOf = [&] (double position)
    {
        return truncateOffset ((position + span.passOrigin - span.blockStart) / span.blockBeats * samples);
    };

    // A host position within sampleTolerance of a threshold counts as on it.
    const auto positionTolerance = sampleTolerance * span.blockBeats / samples;

    // The host's timeline has passed the note's end without the pattern
    // reaching it: a jump forward or a change of loop length.
    const auto isOverdue = [&] (int note) { return activeNotes.dueAt (note) <= hostPpq + 1.0e-9; };

    // Where in the block the sounding note `note` stops, or -1 when it
    // sounds on past this span.
    const auto stopOffset = [&] (int note) -> int
    {
        const auto end = activeNotes.endOf (note);

        if (const auto started = activeNotes.startOffset (note); started >= 0)
        {
            // Started in this span: after the wrap point its end lies one
            // pattern length further on, seen from the span's start. It
            // never stops before it starts.
            const bool afterWrapPoint = activeNotes.startedAfterWrap (note);
            const auto endInBlock = afterWrapPoint ? end + patternLength : end;

            if (endInBlock <= spanEnd)
                return juce::jmax (started, offsetOf (endInBlock));
            if (spanEnd >= patternLength && ! afterWrapPoint)
                return juce::jmax (started, offsetOf (patternLength));   // cut at the loop end
            return -1;
        }

        if (end >= patternLength - 0.1 && spanStart >= patternLength - 0.1 - positionTolerance)
        {
            // Notes that last to the loop end stop in the first block that
            // begins within 0.1 beat of it.
            int offset = 0;
            if (end <= spanEnd && spanEnd > spanStart)
                offset = offsetOf (end);
            else if (spanEnd >= patternLength)
                offset = offsetOf (patternLength);

            return clampOffset (offset, numSamples);
        }

        if (end < spanStart)
        {
            if (isOverdue (note))
                return 0;
            if (wraps && end <= afterWrap)
                return offsetOf (end + patternLength);   // its end comes after the wrap point
            return -1;
        }

        if (end <= spanEnd)
            return offsetOf (end);
        if (span.blockWraps && end > spanStart)
            return 0;
        if (spanEnd >= patternLength)
            return offsetOf (patternLength);   // the block ends right on the loop end
        return isOverdue (note) ? 0 : -1;
    };

    // Note-ons, in list order.
    const auto tryStartNote = [&] (int index)
    {
        const auto& note = pattern.notes[(size_t) index];
        const auto noteStart = note.startStep * 0.25;
        int offset;
        bool afterWrapPoint = false;

        if (wraps)
        {
            if (noteStart >= spanStart && noteStart < patternLength)
                offset = offsetOf (noteStart);
            else if (noteStart >= 0.0 && noteStart < afterWrap)
            {
                offset = truncateOffset (wrapPoint + noteStart / afterWrap * (samples - wrapPoint));
                afterWrapPoint = true;
            }
            else
                return;
        }
        else
        {
            if (noteStart >= spanStart && noteStart < spanEnd)
                offset = offsetOf (noteStart);
            else if (jumpedBack && note.startStep == 0 && spanStart > 0.0 && spanStart < 0.1)
                offset = 0;   // a step-0 note just passed by the jump is caught up
            else
                return;
        }

        if (note.midiNote < 0 || note.midiNote > 127)
            return;

        offset = clampOffset (offset, numSamples);

        midiMessages.addEvent (juce::MidiMessage::noteOn (patternChannel, note.midiNote, note.velocity), offset);

        // Within a block list order is not time order: the entry belongs to
        // the start that sounds last, which the voice plays on.
        if (activeNotes.startOffset (note.midiNote) > offset)
            return;

        // A note reaching past the loop end is due there.
        const auto end = noteStart + note.durationSteps * 0.25;
        const auto dueInBlock = juce::jmin (end, patternLength) + (afterWrapPoint ? patternLength : 0.0);
        activeNotes.set (note.midiNote, end, hostPpq + (dueInBlock - spanStart), offset, afterWrapPoint);
    };

    activeNotes.beginBlock();

    // Only the steps the span covers can start notes; the index by start step
    // finds them without walking the whole pattern. Candidates are visited in
    // ascending list order, exactly as a walk over every note would. Scaling
    // beats by 4 is exact in floating point, so a step s starts at or after x
    // exactly when s >= ceil (4x), and before x exactly when s <= ceil (4x) - 1.
    const auto lastStep = pattern.totalSteps - 1;
    const auto firstStepFrom = [] (double beats)
    {
        return static_cast<int> (juce::jlimit (-1.0, 1.0e6, std::ceil (beats * 4.0)));
    };

    struct StepRange { int first, last; };
    std::array<StepRange, 2> ranges {};
    int numRanges = 0;
    bool needsFullWalk = false;

    if (wraps)
    {
        const auto lastAfterWrap = juce::jmin (lastStep, firstStepFrom (afterWrap) - 1);
        const auto firstBeforeWrap = juce::jmax (0, firstStepFrom (spanStart));

        if (afterWrap > patternLength || lastAfterWrap >= firstBeforeWrap)
            needsFullWalk = true;   // the block covers the whole loop
        else
        {
            ranges[(size_t) numRanges++] = { 0, lastAfterWrap };
            ranges[(size_t) numRanges++] = { firstBeforeWrap, lastStep };
        }
    }
    else
    {
        const auto first = juce::jmax (0, firstStepFrom (spanStart));
        const auto last = juce::jmin (lastStep, firstStepFrom (spanEnd) - 1);

        if (jumpedBack && spanStart > 0.0 && spanStart < 0.1 && first > 0)
            ranges[(size_t) numRanges++] = { 0, 0 };
        if (first <= last)
            ranges[(size_t) numRanges++] = { first, last };
    }

    constexpr int maxMergedSteps = 16;
    int coveredSteps = 0;
    for (int r = 0; r < numRanges; ++r)
        coveredSteps += juce::jmax (0, ranges[(size_t) r].last - ranges[(size_t) r].first + 1);

    if (needsFullWalk || coveredSteps > maxMergedSteps)
    {
        for (int index = 0; index < (int) pattern.notes.size(); ++index)
            tryStartNote (index);
    }
    else
    {
        // Merge the covered steps' index lists (each ascending) into one ascending walk.
        std::array<int, maxMergedSteps> cursor {}, end {};
        int numLists = 0;
        for (int r = 0; r < numRanges; ++r)
            for (int step = ranges[(size_t) r].first; step <= ranges[(size_t) r].last; ++step)
            {
                cursor[(size_t) numLists] = pattern.stepOffsets[(size_t) step];
                end[(size_t) numLists] = pattern.stepOffsets[(size_t) step + 1];
                ++numLists;
            }

        for (;;)
        {
            int best = -1;
            for (int list = 0; list < numLists; ++list)
                if (cursor[(size_t) list] < end[(size_t) list]
                    && (best < 0 || pattern.notesByStep[(size_t) cursor[(size_t) list]] < pattern.notesByStep[(size_t) cursor[(size_t) best]]))
                    best = list;

            if (best < 0)
                break;

            tryStartNote (pattern.notesByStep[(size_t) cursor[(size_t) best]++]);
        }
    }

    // Note-offs, in ascending note number.
    for (int note = 0; note < ActiveNoteTable::numPitches; ++note)
    {
        if (! activeNotes.contains (note))
            continue;

        if (const auto offset = stopOffset (note); offset >= 0)
        {
            addNoteOff (midiMessages, note, offset);
            activeNotes.erase (note);
        }
    }
}
} // namespace

void VelmarinoAudioProcessor::addPatternEvents (const PatternSnapshot& pattern, double ppq, double samplesPerBeat,
                                                int numSamples, juce::MidiBuffer& midiMessages) noexcept
{
    // A backwards jump of more than a beat ends the sounding pattern notes.
    bool jumpedBack = false;
    if (lastPpqPosition >= 0.0 && ppq < lastPpqPosition - 1.0)
    {
        activeNotes.forEach ([&] (int note, double) { addNoteOff (midiMessages, note, 0); });
        activeNotes.clear();
        jumpedBack = true;
    }

    lastPpqPosition = ppq;
    const auto hostPpq = ppq;

    const auto patternLength = pattern.totalSteps * 0.25;
    if (patternLength <= 0.0 || numSamples <= 0 || ! (samplesPerBeat > 0.0))
        return;

    // With host looping the pattern starts at the loop start.
    if (const auto loop = lastPosition->getLoopPoints(); loop.hasValue() && loop->ppqEnd > 0.0 && std::isfinite (loop->ppqStart))
        ppq -= loop->ppqStart;

    // Host positions carry rounding errors: CLAP hands beats over in fixed
    // point, and a block's end reckoned from its start need not equal the next
    // block's start to the last bit. A block edge within sampleTolerance of a
    // step boundary is taken to lie on it, so that a step on the boundary
    // between two blocks starts in exactly one of them, never in both (twice,
    // a sample apart) or in neither.
    const auto stepSnapTolerance = sampleTolerance / samplesPerBeat;
    const auto onStepBoundary = [stepSnapTolerance] (double beats) noexcept
    {
        const auto nearest = std::round (beats * 4.0) * 0.25;
        return std::abs (beats - nearest) <= stepSnapTolerance ? nearest : beats;
    };

    const auto blockStart = wrapIntoPattern (onStepBoundary (ppq), patternLength);
    const auto blockEnd = onStepBoundary (blockStart + static_cast<double> (numSamples) / samplesPerBeat);
    const auto blockBeats = blockEnd - blockStart;

    if (! (blockBeats > patternLength))
    {
        addSpanEvents (pattern, activeNotes,
                       { blockStart, blockEnd, blockStart, blockBeats, 0.0, hostPpq, blockEnd > patternLength },
                       jumpedBack, numSamples, midiMessages);
        return;
    }

    // A block longer than the loop (a short loop, a fast tempo and a large
    // block) can hold a step twice: it plays pass after pass, so that every
    // pass starts its own notes and stops the ones it started by its loop
    // end. Notes from earlier blocks stop as in any block that wraps. Passes
    // past the cap, which only absurd tempos or block sizes reach, stay
    // silent.
    for (int pass = 0; pass < maxPassesPerBlock; ++pass)
    {
        const auto passOrigin = pass * patternLength;
        const auto spanStart = pass == 0 ? blockStart : 0.0;
        const auto spanEnd = juce::jmin (patternLength, blockEnd - passOrigin);
        if (! (spanEnd > spanStart))
            break;

        addSpanEvents (pattern, activeNotes,
                       { spanStart, spanEnd, blockStart, blockBeats, passOrigin,
                         hostPpq + (passOrigin + spanStart - blockStart), true },
                       jumpedBack, numSamples, midiMessages);
    }
}
