"""`snapshot` opens the editor and writes a PNG of what it shows."""

import os
import struct
import subprocess
import zlib

import hosttest as h

h.setup()

xvfb = None
if not os.environ.get("DISPLAY"):
    # No display given: start a private X server for this test.
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        os.environ["DISPLAY"] = ":" + f.readline().strip()


def read_png(file_name):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    data = open(file_name, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        size, kind = struct.unpack_from(">I4s", data, pos)
        body = data[pos + 8:pos + 8 + size]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + size
    width, height, depth, colour = header[:4]
    assert depth == 8 and colour in (2, 6), f"unexpected PNG format {depth}/{colour}"
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    rows, previous, stride = [], bytearray(width * step), width * step
    i = 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            up_left = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 255
            elif kind == 2:
                line[x] = (line[x] + up) & 255
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


try:
    compact = h.path("compact.png")
    _, out, _ = h.run("snapshot", h.BUNDLE, compact)
    width, height, rows = read_png(compact)
    h.check((width, height) == (700, 500), f"compact editor is 700 x 500, got {width} x {height}")
    colours = {pixel for row in rows for pixel in row}
    # The host's own window behind the plug-in's is black: any other colour
    # comes from the plug-in's painting.
    h.check(colours != {(0, 0, 0)}, "the snapshot shows the plug-in's painting, not an empty host window")
    h.check(out.strip().endswith("700x500"), f"snapshot reports the size: {out.strip()}")

    large = h.path("large.png")
    _, out, _ = h.run("snapshot", h.BUNDLE, large, "--size", "large")
    width, height, _ = read_png(large)
    # The size toggle doubles the grid's width (839 x 500); an editor without
    # the toggle stays at its size.
    h.check((width, height) in ((839, 500), (700, 500)), f"large editor size {width} x {height}")
finally:
    if xvfb is not None:
        xvfb.terminate()
        xvfb.wait()
h.finish()
