"""Shared pieces of the end-to-end tests: running the host, building saved
states, reading its outputs, and the playback rules that give the expected
note events for the blocks the host sent."""

import atexit
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import wavfile  # noqa: E402

HOST = None
BUNDLE = None
WORK = None
failures = []


def setup():
    """Reads the host and bundle paths from the command line."""
    global HOST, BUNDLE, WORK
    if len(sys.argv) < 3:
        sys.exit("usage: test.py HOST BUNDLE")
    HOST, BUNDLE = sys.argv[1], sys.argv[2]
    WORK = tempfile.mkdtemp(prefix="velmarino-e2e-")


def use_private_display():
    """Starts an X server of the test's own and points DISPLAY at it; it stops
    when the test's process exits. These tests read the screen's pixels and
    move the pointer, so a display shared with tests running beside them
    would mix their windows into the pictures."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        os.environ["DISPLAY"] = ":" + f.readline().strip()

    def stop():
        xvfb.terminate()
        xvfb.wait()
    atexit.register(stop)


def path(name):
    return os.path.join(WORK, name)


# A Windows build of the host runs through wine: VELMARINO_HOST_RUNNER names
# the program that starts it (scripts/wine_run.sh), and absolute file names are
# handed over as wine's Z: drive sees them.
HOST_RUNNER = os.environ.get("VELMARINO_HOST_RUNNER", "")


def host_argument(argument):
    text = str(argument)
    if HOST_RUNNER and text.startswith("/"):
        return "Z:" + text.replace("/", "\\")
    return text


def on_windows():
    return bool(HOST_RUNNER)


def run(*args, expect_ok=True, timeout=300):
    """Runs the host; returns (returncode, stdout, stderr). A run longer than
    timeout seconds raises subprocess.TimeoutExpired."""
    command = [HOST, *[host_argument(a) for a in args]]
    if HOST_RUNNER:
        command.insert(0, HOST_RUNNER)
    proc = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    if expect_ok and proc.returncode != 0:
        raise AssertionError(f"host {' '.join(map(str, args))} failed ({proc.returncode}): {proc.stderr.strip()}")
    return proc.returncode, proc.stdout, proc.stderr


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)
    return condition


def finish():
    """Reports the checks; the work folder is kept for a look only when one failed."""
    if failures:
        print(f"{len(failures)} check(s) failed; the test's files are in {WORK}")
        sys.exit(1)
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)
    print("all checks passed")


# --- Saved states -------------------------------------------------------------

def state_blob(xml_text):
    """The binary form the plug-in reads: magic 'VC2!', text length, UTF-8 text, zero byte."""
    data = xml_text.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(data)) + data + b"\0"


def pattern_state(notes, total_steps=32, waveform=2, attack=0.001, decay=0.0, sustain=1.0, release=0.0,
                  shift=0, volume=0.3, muted=0):
    """A state document with the given notes [(pitch, start, length)] and a sound
    whose output shows every note on its exact samples: a square wave (no zero
    samples while a note sounds), no decay, full sustain and no release."""
    root = ET.Element("SineSynthState", {
        "totalSteps": str(total_steps), "currentScale": "1", "rootNote": "60", "minMidiNote": "36",
        "maxMidiNote": "54", "waveformType": str(waveform), "attackTime": repr(attack),
        "decayTime": repr(decay), "sustainLevel": repr(sustain), "releaseTime": repr(release),
        "pitchShiftSemitones": str(shift), "volumeLevel": repr(volume), "isMuted": str(muted)})
    notes_element = ET.SubElement(root, "Notes")
    for pitch, start, length in notes:
        ET.SubElement(notes_element, "Note", {"midiNote": str(pitch), "startStep": str(start),
                                              "durationSteps": str(length), "velocity": "100.0"})
    ET.SubElement(root, "Presets")
    return '<?xml version="1.0" encoding="UTF-8"?> ' + ET.tostring(root, encoding="unicode")


def write_state(name, xml_text):
    with open(path(name), "wb") as f:
        f.write(state_blob(xml_text))
    return path(name)


# --- Host outputs ---------------------------------------------------------------

def read_blocks(file_name):
    blocks = []
    with open(file_name) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            index, start, n, playing, bpm, ppq = line.split()
            blocks.append({"index": int(index), "start": int(start), "n": int(n), "playing": playing == "1",
                           "bpm": None if bpm == "none" else float(bpm), "ppq": float(ppq)})
    return blocks


def read_events(file_name):
    """[(sample, kind, note)] with kind 'on' or 'off'; also checks that every
    line's block and offset agree with its absolute sample."""
    events = []
    rows = []
    with open(file_name) as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            block, offset, sample, kind, note, velocity = line.split()
            rows.append((int(block), int(offset), int(sample)))
            events.append((int(sample), "on" if kind == "note-on" else "off", int(note)))
    return events, rows


# --- Playback rules ---------------------------------------------------------------

def expected_events(blocks, notes, total_steps, sample_rate, loop=None):
    """The note events the plug-in's playback rules give for these blocks:
    [(absolute sample, 'on'|'off', note)], in the order they are added."""
    active = {}
    was_playing = False
    last_ppq = -1.0
    events = []
    length = total_steps * 0.25

    for b in blocks:
        n, start = b["n"], b["start"]
        playing = b["playing"] and b["bpm"] is not None
        if was_playing and not playing:
            events += [(start, "off", p) for p in sorted(active)]
            active.clear()
        was_playing = playing
        if not playing:
            continue

        spb = 60.0 / b["bpm"] * sample_rate
        ppq = b["ppq"]
        jumped = False
        if last_ppq >= 0.0 and ppq < last_ppq - 1.0:
            events += [(start, "off", p) for p in sorted(active)]
            active.clear()
            jumped = True
        last_ppq = ppq
        if loop is not None and loop[1] > 0.0:
            ppq -= loop[0]

        # Block edges within a thousandth of a sample of a step boundary lie on it.
        def on_step_boundary(beats):
            nearest = math.floor(beats * 4.0 + 0.5) * 0.25 if beats >= 0.0 else -math.floor(-beats * 4.0 + 0.5) * 0.25
            return nearest if abs(beats - nearest) <= 1.0e-3 / spb else beats

        bs = math.fmod(on_step_boundary(ppq), length)
        if bs < 0.0:
            bs += length
        be = on_step_boundary(bs + n / spb)
        wraps = be > length
        wrap_point = (length - bs) / (be - bs) * n

        # An event a hair short of a whole sample falls on that sample.
        def offset_of(x):
            return int((x - bs) / (be - bs) * n + 1.0e-3)

        for pitch, step, dur in notes:
            ns = step * 0.25
            if wraps:
                if bs <= ns < length:
                    o = offset_of(ns)
                elif 0.0 <= ns < be - length:
                    o = int(wrap_point + ns / (be - length) * (n - wrap_point) + 1.0e-3)
                else:
                    continue
            else:
                if bs <= ns < be:
                    o = offset_of(ns)
                elif jumped and step == 0 and 0.0 < bs < 0.1:
                    o = 0
                else:
                    continue
            o = min(max(o, 0), n - 1)
            events.append((start + o, "on", pitch))
            active[pitch] = ns + dur * 0.25

        done = []
        for p in sorted(active):
            end = active[p]
            if end >= length - 0.1 and bs >= length - 0.1 - 1.0e-3 / spb:
                if end <= be and be > bs:
                    o = offset_of(end)
                elif be >= length:
                    o = offset_of(length)
                else:
                    o = 0
                events.append((start + min(max(o, 0), n - 1), "off", p))
                done.append(p)
            elif end < bs:
                pass
            elif end <= be:
                events.append((start + offset_of(end), "off", p))
                done.append(p)
            elif wraps and end > bs:
                events.append((start, "off", p))
                done.append(p)
        for p in done:
            del active[p]
    return events


def as_heard(events):
    """What of an event stream the audio of one pitch can show: a note-off and a
    note-on of the same pitch on the same sample sound as a restart (note-on),
    and repeated identical events as one."""
    by_key = {}
    for sample, kind, note in events:
        key = (sample, note)
        by_key[key] = "on" if kind == "on" or by_key.get(key) == "on" else "off"
    return sorted((s, k, n) for (s, n), k in by_key.items())


def log_order(events):
    """The order of the host's event log: by sample, then note, note-offs first."""
    return sorted(events, key=lambda e: (e[0], e[2], e[1] == "on"))


def sounding_intervals(events, total):
    """[(start, end)] sample ranges where at least one note sounds."""
    playing = set()
    changes = []
    # Note-ons before note-offs on the same sample: one note taking over from
    # another leaves no gap.
    for sample, kind, note in sorted(events, key=lambda e: (e[0], e[1] == "off")):
        before = bool(playing)
        if kind == "on":
            playing.add(note)
        else:
            playing.discard(note)
        if before != bool(playing):
            changes.append(sample)
    if len(changes) % 2:
        changes.append(total)
    return list(zip(changes[0::2], changes[1::2]))
