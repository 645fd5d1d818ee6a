#!/usr/bin/env python3
"""Exports patterns through the plug-in's MIDI writer and reads the files back
with mido, an independent parser: file type, resolution, one track, channel 1,
the notes with their ticks and velocities, and nothing else but the end of
track, which comes at the loop's end or at the last note-off past it.
Usage: check_midi_export.py PATH/TO/velmarino_midi_export_tool"""

import os
import subprocess
import sys
import tempfile

import mido

TICKS_PER_STEP = 240
DEFAULT_LOOP_STEPS = 32


def expected_notes(notes, mode):
    """(key, velocity, start tick, end tick) for every note the mode takes."""
    result = []
    for pitch, start, length, velocity in notes:
        if mode == "main" and pitch >= 30:
            key = pitch
        elif mode == "bass" and 12 <= pitch <= 31:
            key = min(pitch + 24, 127)
        else:
            continue
        velocity_byte = min(int(velocity) & 0xFF, 127)
        result.append((key, velocity_byte, start * TICKS_PER_STEP, (start + length) * TICKS_PER_STEP))
    return sorted(result, key=lambda n: (n[2], n[0]))


def read_notes(path):
    midi = mido.MidiFile(path)
    problems = []
    if midi.type != 1:
        problems.append(f"type {midi.type}")
    if midi.ticks_per_beat != 960:
        problems.append(f"ticks per beat {midi.ticks_per_beat}")
    if len(midi.tracks) != 1:
        problems.append(f"{len(midi.tracks)} tracks")
        return problems, [], None

    now = 0
    sounding = {}
    notes = []
    track = midi.tracks[0]
    track_end = None
    for index, message in enumerate(track):
        now += message.time
        if message.is_meta:
            if message.type != "end_of_track" or index != len(track) - 1:
                problems.append(f"unexpected meta event {message}")
            track_end = now
            continue
        if message.channel != 0:
            problems.append(f"channel {message.channel + 1}")
        if message.type == "note_on" and message.velocity > 0:
            sounding.setdefault(message.note, []).append((now, message.velocity))
        elif message.type == "note_off" or (message.type == "note_on" and message.velocity == 0):
            if message.type == "note_off" and message.velocity != 0:
                problems.append(f"note-off velocity {message.velocity}")
            start, velocity = sounding[message.note].pop(0)
            notes.append((message.note, velocity, start, now))
        else:
            problems.append(f"unexpected event {message}")
    if track_end is None:
        problems.append("no end of track")
    return problems, sorted(notes, key=lambda n: (n[2], n[0])), track_end


def expected_track_end(notes, mode, loop_steps):
    """The loop's end, or the last note-off when a note reaches past it."""
    note_ends = [end for _, _, _, end in expected_notes(notes, mode)]
    return max([loop_steps * TICKS_PER_STEP] + note_ends)


CASES = [
    ("main notes from 30 up", "main",
     [(60, 3, 2, 100.0), (64, 3, 1, 100.7), (31, 0, 1, 100.0), (29, 1, 1, 100.0), (127, 30, 3, 90.0)]),
    ("bass notes two octaves up", "bass",
     [(31, 0, 1, 100.0), (29, 1, 1, 100.0), (12, 5, 4, 100.0), (30, 7, 2, 64.0), (60, 2, 1, 100.0)]),
    ("no bass notes", "bass", [(60, 0, 1, 100.0), (40, 4, 2, 100.0)]),
    ("velocity bytes", "main", [(60, 0, 1, 300.0), (61, 1, 1, 127.9), (62, 2, 1, 1.0), (63, 3, 1, 200.0)]),
    ("past the loop end and overlapping", "main", [(50, 126, 8, 100.0), (50, 0, 4, 100.0), (52, 1, 1, 100.0)]),
]

# Written once for every loop length 16..128: the track must end with the loop,
# or with a note that reaches past it.
LOOP_LENGTH_CASES = [
    ("no notes", "main", []),
    ("notes in the first bar only", "main", [(60, 0, 1, 100.0), (62, 3, 2, 100.0)]),
    ("bass notes in the first bar only", "bass", [(20, 1, 2, 100.0)]),
    ("a note reaching past every loop end", "main", [(60, 0, 1, 100.0), (64, 10, 200, 100.0)]),
    ("a bass note reaching past every loop end", "bass", [(25, 4, 130, 100.0)]),
]


def main():
    tool = sys.argv[1]
    # A Windows build of the tool runs through wine (the second argument);
    # it sees absolute file names on wine's Z: drive.
    runner = sys.argv[2:3]

    def run_tool(target, *arguments):
        if runner:
            target = "Z:" + target.replace("/", "\\")
        return subprocess.run(runner + [tool, target, *arguments], check=False)

    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, mode, notes in CASES:
            path = os.path.join(folder, "export.mid")   # the same name every time: each export replaces the last
            arguments = [f"{p}:{s}:{l}:{v}" for p, s, l, v in notes]
            result = run_tool(path, mode, *arguments)
            problems = []
            if result.returncode != 0:
                problems.append(f"exporter exited with {result.returncode}")
            else:
                problems, found, track_end = read_notes(path)
                expected = expected_notes(notes, mode)
                if found != expected:
                    problems.append(f"notes {found}, expected {expected}")
                if track_end != expected_track_end(notes, mode, DEFAULT_LOOP_STEPS):
                    problems.append(f"track ends at {track_end}")
            status = "ok" if not problems else "FAILED: " + "; ".join(problems)
            print(f"{name}: {status}")
            failures += bool(problems)

        for name, mode, notes in LOOP_LENGTH_CASES:
            stem = os.path.join(folder, "loop")
            arguments = [f"{p}:{s}:{l}:{v}" for p, s, l, v in notes]
            result = run_tool(stem + ".mid", mode, "--steps=16-128", *arguments)
            problems = []
            if result.returncode != 0:
                problems.append(f"exporter exited with {result.returncode}")
            else:
                for loop_steps in range(16, 129):
                    found_problems, found, track_end = read_notes(f"{stem}-{loop_steps}.mid")
                    expected_end = expected_track_end(notes, mode, loop_steps)
                    if found_problems or found != expected_notes(notes, mode) or track_end != expected_end:
                        problems.append(f"{loop_steps} steps: track ends at {track_end}, expected {expected_end}"
                                        + "".join("; " + p for p in found_problems))
            status = "ok" if not problems else "FAILED: " + "; ".join(problems[:5])
            print(f"{name}, loops of 16..128 steps: {status}")
            failures += bool(problems)

        missing = os.path.join(folder, "no such folder", "x.mid")
        result = run_tool(missing, "main", "60:0:1:100")
        unopened_ok = result.returncode == 1 and not os.path.exists(missing)
        print(f"target that cannot be opened: {'ok' if unopened_ok else 'FAILED'}")
        failures += not unopened_ok

    passed = len(CASES) + len(LOOP_LENGTH_CASES) + 1 - failures
    print(f"{passed} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
