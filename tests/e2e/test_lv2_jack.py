"""The LV2 plug-in in a host that is not built on JUCE: Debian's jalv runs it
on a JACK server of the test's own (the dummy driver, no sound card), with a
known pattern loaded from a saved state folder (jalv -l). A small JACK client
of the test (velmarino_jack_capture) is the transport's timebase master at a
fixed tempo: it keeps the transport stopped for a while, rolls it from frame 0,
stops it, and captures the plug-in's output with the transport frame of every
cycle. jalv sends the transport to the plug-in as time:Position only when it
changes, with bars and beats but no time:beat.

Checks: silence before the start and after the stop; while rolling, every note
of the pattern starts and ends at its step's time (at the capture's tempo)
within 1 ms, over more than one pass of the loop, and nothing else sounds.

  test_lv2_jack.py HOST BUNDLE.lv2 CAPTURE_HELPER"""

import array
import glob
import os
import subprocess
import sys
import time

import hosttest as h

capture_helper = sys.argv[3]
h.setup()
bundle = os.path.abspath(h.BUNDLE)

RATE = 48000
PERIOD = 256
BPM = 120.0
SAMPLES_PER_STEP = RATE * 60.0 / BPM / 4       # 6000: every step boundary on a sample
TOLERANCE = RATE // 1000                        # 1 ms
URI = "urn:quenbar:velmarino"
IDLE_SECONDS, ROLL_SECONDS, STOPPED_SECONDS = 0.5, 6.0, 1.0

# 32 steps (4 s at 120 bpm), notes apart from each other: a square wave with
# no release is nonzero exactly while a note sounds.
NOTES = [(60, 0, 2), (64, 4, 1), (67, 8, 3), (72, 14, 2), (48, 20, 4), (55, 28, 2)]
PATTERN_STEPS = 32


def juce_base64(data):
    """The framework's MemoryBlock::toBase64Encoding: the byte count, a dot,
    then 6-bit groups taken from the bytes' bits in little-endian order, each
    written with the alphabet below. Its LV2 client stores the plug-in's state
    in this form."""
    alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
    value = int.from_bytes(data, "little")
    groups = (len(data) * 8 + 5) // 6
    return f"{len(data)}." + "".join(alphabet[(value >> (6 * i)) & 63] for i in range(groups))


def write_state_folder(folder, state_bytes):
    """A saved LV2 state as jalv -l reads it: state.ttl naming the plug-in and
    holding the framework's one state property."""
    os.makedirs(folder)
    with open(os.path.join(folder, "state.ttl"), "w") as f:
        f.write("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
                "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
                "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n\n"
                "<>\n"
                "\ta pset:Preset ;\n"
                f"\tlv2:appliesTo <{URI}> ;\n"
                "\tstate:state [\n"
                f"\t\t<{URI}:StateString> \"{juce_base64(state_bytes)}\"\n"
                "\t] .\n")


def lv2_folder():
    """A folder for LV2_PATH with the LV2 schemas and this bundle only, so that
    no installed copy of the plug-in is loaded instead."""
    folder = h.path("lv2")
    os.makedirs(folder)
    for schema in glob.glob("/usr/lib/lv2/*.lv2"):
        if os.path.basename(schema) != "Velmarino.lv2":
            os.symlink(schema, os.path.join(folder, os.path.basename(schema)))
    os.symlink(bundle, os.path.join(folder, "Velmarino.lv2"))
    return folder


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.1)
    raise AssertionError(f"timed out waiting for {what}")


def jack_ports(env):
    proc = subprocess.run(["jack_lsp"], env=env, capture_output=True, text=True, timeout=10)
    return proc.stdout.split() if proc.returncode == 0 else []


# --- Run the plug-in in jalv and capture it ------------------------------------------

state_folder = h.path("state")
write_state_folder(state_folder, h.state_blob(h.pattern_state(
    NOTES, total_steps=PATTERN_STEPS, waveform=2, attack=0.001, decay=0.0, sustain=1.0, release=0.0, volume=0.3)))

server = f"velmarino-test-{os.getpid()}"
env = dict(os.environ, JACK_DEFAULT_SERVER=server, JACK_NO_AUDIO_RESERVATION="1", LV2_PATH=lv2_folder())
capture = h.path("capture")
processes = []
try:
    # A long client timeout: on a busy machine a slow cycle waits rather than drops a client.
    jackd = subprocess.Popen(["jackd", "--no-realtime", "-t", "5000", "-n", server, "-d", "dummy", "-r", str(RATE), "-p", str(PERIOD)],
                             env=env, stdout=subprocess.DEVNULL, stderr=open(h.path("jackd.log"), "w"))
    processes.append(jackd)
    wait_for(lambda: "system:playback_1" in jack_ports(env), 20, "the JACK server")

    # jalv reads commands from its standard input and ends when it closes.
    jalv = subprocess.Popen(["jalv", "-n", "velmarino", "-x", "-l", state_folder], env=env,
                            stdin=subprocess.PIPE, stdout=open(h.path("jalv.log"), "w"), stderr=subprocess.STDOUT)
    processes.append(jalv)
    wait_for(lambda: "velmarino:audio_out_2" in jack_ports(env) or jalv.poll() is not None, 30, "jalv's ports")
    h.check(jalv.poll() is None, "jalv loads the plug-in with the saved state: "
            + open(h.path("jalv.log")).read().strip()[-400:])

    result = subprocess.run([capture_helper, capture, str(BPM), "velmarino:audio_out_1", "velmarino:audio_out_2",
                             str(IDLE_SECONDS), str(ROLL_SECONDS), str(STOPPED_SECONDS)],
                            env=env, capture_output=True, text=True, timeout=120)
    if result.returncode != 0:
        raise AssertionError(f"capture failed ({result.returncode}): {result.stderr.strip()}")
    print(result.stdout.strip())
    h.check(jalv.poll() is None, "jalv still runs after the capture")
finally:
    for process in reversed(processes):
        if process.stdin:
            process.stdin.close()
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()

# --- What was heard ---------------------------------------------------------------------

samples = array.array("f")
with open(capture + ".raw", "rb") as f:
    samples.frombytes(f.read())
left, right = samples[0::2], samples[1::2]
cycles = []
with open(capture + ".cycles") as f:
    for line in f:
        start, length, rolling, frame = map(int, line.split())
        cycles.append((start, length, rolling == 1, frame))

rolling = [c for c in cycles if c[2]]
h.check(len(rolling) * PERIOD >= (ROLL_SECONDS - 0.5) * RATE, f"the transport rolled for {len(rolling)} cycles")
first_roll = cycles.index(rolling[0])
last_roll = cycles.index(rolling[-1])

# While rolling, each captured sample's transport frame. A cycle the test's
# client missed (an overrun on a busy machine) shows as a jump; the frames
# still come from each cycle's own transport report.
frame_at = {}
for start, length, _, frame in rolling:
    for i in range(length):
        frame_at[start + i] = frame + i
jumps = sum(1 for a, b in zip(rolling, rolling[1:]) if b[3] - a[3] != b[0] - a[0])
print(f"{len(rolling)} rolling cycles, {jumps} with a gap between capture and transport")


def silent(cycle_list):
    return all(left[i] == 0.0 and right[i] == 0.0 for start, length, _, _ in cycle_list
               for i in range(start, start + length))


h.check(first_roll > 0 and silent(cycles[:first_roll]), "silence before the transport starts")
h.check(last_roll + 1 < len(cycles) and silent(cycles[last_roll + 1:]), "silence once the transport stops")
h.check(left == right, "both channels carry the same signal")

# Note starts and ends in the rolled part, as transport frames.
heard_on, heard_off = [], []
for i in sorted(frame_at):
    if i - 1 not in frame_at:
        continue
    if left[i] != 0.0 and left[i - 1] == 0.0:
        heard_on.append(frame_at[i])
    elif left[i] == 0.0 and left[i - 1] != 0.0:
        heard_off.append(frame_at[i])

first_frame, last_frame = rolling[0][3], rolling[-1][3] + rolling[-1][1]
pattern_frames = PATTERN_STEPS * SAMPLES_PER_STEP
every_on, every_off = [], []
for loop in range(int(last_frame // pattern_frames) + 1):
    for pitch, step, length in NOTES:
        start = (loop * PATTERN_STEPS + step) * SAMPLES_PER_STEP
        every_on.append(start)
        every_off.append(start + length * SAMPLES_PER_STEP)


def inside(frame):
    """Edges a cycle away from the capture's ends cannot show."""
    return first_frame + PERIOD <= frame < last_frame - PERIOD


expected_on = [x for x in every_on if inside(x)]
expected_off = [x for x in every_off if inside(x)]
h.check(len(expected_on) > len(NOTES), f"more than one pass of the pattern rolled: {len(expected_on)} note starts")


def match(heard, expected, every, what):
    for frame in expected:
        nearest = min(heard, key=lambda x: abs(x - frame), default=None)
        h.check(nearest is not None and abs(nearest - frame) <= TOLERANCE,
                f"a note {what} at frame {frame:.0f} (step {frame / SAMPLES_PER_STEP:.0f}): heard at "
                f"{nearest if nearest is None else f'{nearest:.0f}'}")
    strays = [x for x in heard if inside(x) and all(abs(x - e) > TOLERANCE for e in every)]
    h.check(not strays, f"no other note {what}s: {strays[:10]}")


match(heard_on, expected_on, every_on, "start")
match(heard_off, expected_off, every_off, "end")
if heard_on and expected_on:
    worst = max(min(abs(x - e) for x in heard_on) for e in expected_on)
    print(f"note starts: {len(expected_on)} expected, worst deviation {worst:.0f} samples ({worst / RATE * 1000:.2f} ms)")

h.finish()
