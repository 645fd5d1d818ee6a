"""The plug-in in two formats, both loaded by the project's host, compared
with each other: the same samples for the same state and transport script,
the same state document saved through one and restored through the other,
and the same editor pixels. `formats` maps two format names to their
bundles; the first is the reference (VST3)."""

import struct

import hosttest as h
import wavfile
from pngfile import read_png


def document(data):
    """The plug-in's state document (magic, length, text, zero byte), without
    what a format's wrapper may add after it."""
    if len(data) < 8 or data[:4] != b"VC2!":
        return None
    length = struct.unpack_from("<I", data, 4)[0]
    return data[:8 + length + 1]


def differing_pixels(rows, other_rows):
    return sum(1 for a, b in zip(rows, other_rows) for x, y in zip(a, b) if x != y)


def check_same_samples(formats, notes, scripts):
    """Every script renders the same samples through both formats, for a sine
    and a square sound of the same pattern."""
    reference, other = formats
    for waveform, sound in enumerate(["sine", "square"]):
        state = h.write_state(f"{sound}.bin", h.pattern_state(
            notes, waveform=waveform * 2, attack=0.02, decay=0.15, sustain=0.6, release=0.3, shift=12, volume=0.9))
        for name, options in scripts.items():
            renders = {}
            for format_name, bundle in formats.items():
                wav = h.path(f"{sound}-{name.replace(' ', '-')}.{format_name}.wav")
                h.run("render", bundle, wav, "--state", state, *options)
                renders[format_name] = wavfile.read_wav(wav)[1]
            expected, actual = renders[reference], renders[other]
            h.check(any(x != 0.0 for x in expected[0]), f"{sound}, {name}: the {reference} render has sound")
            h.check(len(expected) == len(actual) == 2, f"{sound}, {name}: two channels from both formats")
            for channel in range(min(len(expected), len(actual))):
                differing = [i for i, (a, b) in enumerate(zip(expected[channel], actual[channel])) if a != b]
                h.check(len(expected[channel]) == len(actual[channel]) and not differing,
                        f"{sound}, {name}, channel {channel}: {len(expected[channel])} {reference} samples, "
                        f"{len(actual[channel])} {other}; {len(differing)} differ"
                        + (f", the first at {differing[0]}" if differing else ""))


def check_state_across(formats):
    """A fresh instance's pattern saved through either format comes back
    through the other with the same document, and sounds the same in both.
    The states are left as saved-by-FORMAT.bin in the test's folder."""
    reference, other = formats
    for saved_by, restored_by in [(other, reference), (reference, other)]:
        saved = h.path(f"saved-by-{saved_by}.bin")
        h.run("state", formats[saved_by], "save", saved)
        original = open(saved, "rb").read()
        h.check(document(original) is not None and b"<Notes>" in original,
                f"{saved_by} saves the plug-in's state document: {original[:16]!r}")

        again = h.path(f"saved-by-{saved_by}-through-{restored_by}.bin")
        h.run("state", formats[restored_by], "roundtrip", saved, again)
        h.check(document(open(again, "rb").read()) == document(original),
                f"a state saved through {saved_by} comes back through {restored_by} with the same document")

        renders = {}
        for format_name, bundle in formats.items():
            wav = h.path(f"pattern-from-{saved_by}.{format_name}.wav")
            h.run("render", bundle, wav, "--state", saved, "--bpm", "120", "--loops", "1")
            renders[format_name] = wavfile.read_wav(wav)[1][0]
        h.check(any(x != 0.0 for x in renders[reference]) and renders[reference] == renders[other],
                f"the pattern saved through {saved_by} sounds the same through both formats")


def check_same_editor(formats, state):
    """The editor with the same pattern shows the same pixels through both
    formats (needs an X display). Compact windows are taken first: the large
    window is reached by clicking the size button through the X server, and
    the pointer then rests on it, so its hover highlight is caught at whatever
    point of its fade the picture is taken: up to 1 % of its pixels may differ."""
    reference, other = formats
    for size in ("compact", "large"):
        pictures = {}
        for format_name, bundle in formats.items():
            picture = h.path(f"editor-{size}.{format_name}.png")
            h.run("snapshot", bundle, picture, "--size", size, "--state", state)
            pictures[format_name] = read_png(picture)
        (width, height, rows), (other_width, other_height, other_rows) = pictures[reference], pictures[other]
        h.check((other_width, other_height) == (width, height),
                f"the {size} editor has the same size through {other} as through {reference}: "
                f"{other_width}x{other_height}, {width}x{height}")
        differing = differing_pixels(rows, other_rows)
        allowed = 0 if size == "compact" else width * height // 100
        h.check(differing <= allowed, f"the {size} editor looks the same through {other} as through {reference}: "
                                      f"{differing} pixels differ (at most {allowed})")
