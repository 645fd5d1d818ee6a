"""A restored pattern plays its note-ons and note-offs at the sample positions of
the playback rules: two tempos, two sample rates, irregular block sizes, the
loop end, host loop points, a transport stop and restart, jumps back and a
tempo change. The event log and the audio of the render are both checked."""

import hosttest as h
import wavfile

h.setup()

# (pitch, start step, length in steps); a 32-step loop is 8 beats.
PATTERN = [
    (60, 0, 2),    # on the loop start
    (64, 4, 1),
    (67, 6, 3),
    (72, 12, 4),
    (24, 16, 2),   # a bass note
    (62, 20, 1),   # the same pitch again right after: a restart, one note-off
    (62, 21, 2),
    (55, 28, 4),   # ends exactly on the loop end
    (69, 30, 3),   # reaches past the loop end
]
TOTAL_STEPS = 32
state = h.write_state("pattern.bin", h.pattern_state(PATTERN, total_steps=TOTAL_STEPS))

# Literal anchors for the simplest case (120 bpm at 48 kHz: 6000 samples per
# step; 600-sample blocks, so that every step starts a block), worked out by
# hand from the playback rules.
ANCHORS = [(0, "on", 60), (12000, "off", 60), (24000, "on", 64), (30000, "off", 64),
           (120000, "on", 62), (126000, "on", 62), (138000, "off", 62)]

CASES = [
    ("48k-120bpm-aligned", ["--sample-rate", "48000", "--bpm", "120", "--block-size", "600", "--beats", "16"], None),
    # name, options, host loop points
    ("48k-120bpm-fixed", ["--sample-rate", "48000", "--bpm", "120", "--block-size", "512", "--beats", "17"], None),
    ("44k-97bpm-irregular", ["--sample-rate", "44100", "--bpm", "97", "--block-size", "1,7,512,4096,333",
                             "--beats", "18.5"], None),
    ("48k-97bpm-start-inside", ["--sample-rate", "48000", "--bpm", "97", "--block-size", "4096,1,64",
                                "--start-beat", "7.3", "--beats", "10"], None),
    ("44k-120bpm-count-in", ["--sample-rate", "44100", "--bpm", "120", "--block-size", "700",
                             "--start-beat", "-1.5", "--beats", "6"], None),
    ("host-loop", ["--sample-rate", "48000", "--bpm", "120", "--block-size", "1000,24",
                   "--loop", "2:5", "--start-beat", "2", "--beats", "10"], (2.0, 5.0)),
    ("stop-start-jump", ["--sample-rate", "44100", "--bpm", "120", "--block-size", "256,4096,7",
                         "--seconds", "9",
                         "--at", "1.6s:stop", "--at", "2.3s:start",        # stop mid-note, start again
                         "--at", "3.4s:jump=0.05",                          # back into the first 0.1 beat
                         "--at", "5.1s:jump=3.5",                           # back by more than a beat
                         "--at", "6s:jump=5.2",                             # forward
                         "--at", "7s:tempo=90"], None),
    ("stopped-start-later", ["--sample-rate", "48000", "--bpm", "120", "--stopped", "--start-beat", "1",
                             "--seconds", "4", "--at", "1s:start"], None),
]

for name, options, loop in CASES:
    wav, events_file, blocks_file = h.path(name + ".wav"), h.path(name + ".events"), h.path(name + ".blocks")
    h.run("render", h.BUNDLE, wav, "--state", state, "--events", events_file, "--blocks", blocks_file, *options)

    blocks = h.read_blocks(blocks_file)
    rate, channels = wavfile.read_wav(wav)
    total = len(channels[0])
    observed, rows = h.read_events(events_file)
    # An event on the sample right after the render's end cannot be heard.
    expected = h.log_order(h.as_heard([e for e in h.expected_events(blocks, PATTERN, TOTAL_STEPS, rate, loop)
                                       if e[0] < total]))

    starts = {b["index"]: b["start"] for b in blocks}
    h.check(all(starts[block] + offset == sample for block, offset, sample in rows),
            f"{name}: every logged block and offset add up to the logged sample")
    h.check(len(expected) > 0, f"{name}: the case plays notes")
    h.check(observed == expected, f"{name}: events {observed[:12]}... differ from the playback rules {expected[:12]}..."
            if observed != expected else "")
    if observed != expected:
        missing = sorted(set(expected) - set(observed))[:8]
        extra = sorted(set(observed) - set(expected))[:8]
        print(f"  {name}: missing {missing}, unexpected {extra}")

    if name == "48k-120bpm-aligned":
        for anchor in ANCHORS:
            h.check(anchor in observed, f"{name}: {anchor} logged")

    # The audio: sound wherever a note sounds, exact silence everywhere else.
    left = channels[0]
    intervals = h.sounding_intervals(expected, total)
    silent_outside = True
    position = 0
    for start, end in intervals + [(total, total)]:
        if any(left[i] != 0.0 for i in range(position, min(start, total))):
            silent_outside = False
        position = end
    h.check(silent_outside, f"{name}: silent where no note sounds")
    # Two square waves cancel wherever their signs differ, for up to half the
    # longer period (about 730 samples for the bass note): every 2000 samples
    # of a sounding stretch hold sound.
    for start, end in intervals:
        windows = range(start, min(end, total) - 1999, 500)
        if not all(any(left[i] != 0.0 for i in range(w, w + 2000)) for w in windows):
            h.check(False, f"{name}: sound throughout {start}..{end}")
            break
    onsets_exact = all(left[s] != 0.0 and (s == 0 or left[s - 1] == 0.0)
                       for s, e in intervals if s < total)
    h.check(onsets_exact, f"{name}: the sound starts exactly on the first note-on after silence")

h.finish()
