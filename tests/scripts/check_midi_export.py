#!/usr/bin/env python3
"""Exports patterns through the plug-in's MIDI writer and reads the files back
with mido, an independent parser: file type, resolution, one track, channel 1,
the notes with their ticks and velocities, and nothing else but the end of
track. Usage: check_midi_export.py PATH/TO/velmarino_midi_export_tool"""

import os
import subprocess
import sys
import tempfile

import mido

TICKS_PER_STEP = 240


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
        return problems, []

    now = 0
    sounding = {}
    notes = []
    track = midi.tracks[0]
    for index, message in enumerate(track):
        now += message.time
        if message.is_meta:
            if message.type != "end_of_track" or index != len(track) - 1:
                problems.append(f"unexpected meta event {message}")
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
    return problems, sorted(notes, key=lambda n: (n[2], n[0]))


CASES = [
    ("main notes from 30 up", "main",
     [(60, 3, 2, 100.0), (64, 3, 1, 100.7), (31, 0, 1, 100.0), (29, 1, 1, 100.0), (127, 30, 3, 90.0)]),
    ("bass notes two octaves up", "bass",
     [(31, 0, 1, 100.0), (29, 1, 1, 100.0), (12, 5, 4, 100.0), (30, 7, 2, 64.0), (60, 2, 1, 100.0)]),
    ("no bass notes", "bass", [(60, 0, 1, 100.0), (40, 4, 2, 100.0)]),
    ("velocity bytes", "main", [(60, 0, 1, 300.0), (61, 1, 1, 127.9), (62, 2, 1, 1.0), (63, 3, 1, 200.0)]),
    ("past the loop end and overlapping", "main", [(50, 126, 8, 100.0), (50, 0, 4, 100.0), (52, 1, 1, 100.0)]),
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
                problems, found = read_notes(path)
                expected = expected_notes(notes, mode)
                if found != expected:
                    problems.append(f"notes {found}, expected {expected}")
            status = "ok" if not problems else "FAILED: " + "; ".join(problems)
            print(f"{name}: {status}")
            failures += bool(problems)

        missing = os.path.join(folder, "no such folder", "x.mid")
        result = run_tool(missing, "main", "60:0:1:100")
        unopened_ok = result.returncode == 1 and not os.path.exists(missing)
        print(f"target that cannot be opened: {'ok' if unopened_ok else 'FAILED'}")
        failures += not unopened_ok

    passed = len(CASES) + 1 - failures
    print(f"{passed} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
