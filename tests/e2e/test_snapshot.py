"""`snapshot` opens the editor and writes a PNG of what it shows: both window
sizes, the logo in its box, and the notes of a restored pattern in the grid."""

import hosttest as h
from pngfile import read_png

h.setup()

h.use_private_display()


BACKGROUND = (0x32, 0x3E, 0x44)
VIEWPORT = (5, 5, 561, 392)     # the grid's viewport in the editor: x, y, width, height
KEYBOARD_WIDTH = 50             # the grid's keyboard strip at its left
LOGO_BOX = (7, 461, 100, 30)    # the box the logo is drawn into at 500 pixels height
LOGO_SIZE = (69, 30)            # the 138 x 60 logo at half size
ROW_HEIGHT = 7                  # the rows' height in a fresh editor
LOOP_STEPS = 32


def is_note_colour(pixel):
    """Note fill (0xB200FFFF) over the dark grid, its bands or its row tint:
    little red, strong and equal green and blue. The keyboard's in-scale keys
    are pure cyan (255) and the scroll bars bluer, so neither counts."""
    r, g, b = pixel
    return r <= 45 and 165 <= g <= 215 and 165 <= b <= 215 and abs(g - b) <= 10


def grid_columns(width):
    """Editor x range of the grid right of the keyboard strip, inside the viewport."""
    viewport_width = VIEWPORT[2] + (width - 700)
    return range(VIEWPORT[0] + KEYBOARD_WIDTH + 1, VIEWPORT[0] + viewport_width)


def note_pixels(rows, width):
    """{(x, y)} of note-coloured pixels inside the grid's viewport."""
    x0, y0, _, h = VIEWPORT
    return {(x, y) for y in range(y0, y0 + h) for x in grid_columns(width) if is_note_colour(rows[y][x])}


def row_bands(pixels, min_width):
    """[(first y, last y)] of runs of rows holding at least min_width note pixels."""
    counts = {}
    for _, y in pixels:
        counts[y] = counts.get(y, 0) + 1
    bands = []
    for y in sorted(y for y, n in counts.items() if n >= min_width):
        if bands and bands[-1][1] == y - 1:
            bands[-1] = (bands[-1][0], y)
        else:
            bands.append((y, y))
    return bands


def check_logo(rows, label):
    """The logo is drawn at half size, centred in its box, and nowhere else in
    the bottom-left corner (below the export buttons, left of the version
    label at x 87)."""
    bx, by, bw, bh = LOGO_BOX
    drawn = [(x, y) for y in range(by - 3, 500) for x in range(0, 87) if rows[y][x] != BACKGROUND]
    if not h.check(drawn, f"{label}: the logo box shows more than the background colour"):
        return
    xs, ys = [x for x, _ in drawn], [y for _, y in drawn]
    left = bx + (bw - LOGO_SIZE[0]) / 2
    h.check(abs(min(xs) - left) <= 1.5 and max(ys) - min(ys) + 1 <= bh and by - 1 <= min(ys) and max(ys) <= by + bh,
            f"{label}: the logo lies centred in its box from x {left:.1f}, y {by}..{by + bh - 1}: "
            f"found x {min(xs)}.., y {min(ys)}..{max(ys)}")
    h.check(LOGO_SIZE[1] - 2 <= max(ys) - min(ys) + 1 <= LOGO_SIZE[1],
            f"{label}: the logo is {LOGO_SIZE[1]} pixels high, found {max(ys) - min(ys) + 1}")
    inside = [rows[y][x] != BACKGROUND for y in range(by + 2, by + bh - 2)
              for x in range(int(left) + 3, int(left) + LOGO_SIZE[0] - 3)]
    h.check(sum(inside) >= 0.9 * len(inside),
            f"{label}: the logo covers its area ({sum(inside)} of {len(inside)} pixels differ from the background)")


def snapshot(name, *options):
    file_name = h.path(name)
    _, out, _ = h.run("snapshot", h.BUNDLE, file_name, *options)
    width, height, rows = read_png(file_name)
    return width, height, rows, out.strip()


# Eleven notes across the whole loop, every four semitones from 24 to 64: all
# lie in the part of the grid the editor shows when it opens (scrolled to the
# bottom, pitch 12 up to about 66).
many_pitches = list(range(24, 65, 4))
many = h.write_state("many.bin", h.pattern_state([(p, 0, LOOP_STEPS) for p in many_pitches]))
empty = h.write_state("empty.bin", h.pattern_state([]))
# One note of four steps from step 8, at pitch 48 (one of the eleven rows).
one = h.write_state("one.bin", h.pattern_state([(48, 8, 4)]))

for size, expected_width in (("compact", 700), ("large", 839)):
    options = ["--size", size]
    width, height, rows, out = snapshot(f"{size}-many.png", *options, "--state", many)
    if not h.check((width, height) == (expected_width, 500),
                   f"{size} editor is {expected_width} x 500, got {width} x {height}"):
        continue
    h.check(out.endswith(f"{expected_width}x500"), f"{size}: snapshot reports the size: {out}")
    check_logo(rows, size)

    grid_width = len(grid_columns(width))
    many_pixels = note_pixels(rows, width)
    bands = row_bands(many_pixels, grid_width // 2)
    h.check(len(bands) == len(many_pitches),
            f"{size}: the {len(many_pitches)} notes across the loop show as as many rows of note colour, "
            f"found {bands}")
    gaps = [b[0] - a[0] for a, b in zip(bands, bands[1:])]
    h.check(all(g == 4 * ROW_HEIGHT for g in gaps),
            f"{size}: note rows four pitches apart are {4 * ROW_HEIGHT} pixels apart: {gaps}")
    # A note is one pixel less than its row high, and its fill lies inside
    # a one-pixel outline.
    h.check(all(b - a + 1 == ROW_HEIGHT - 3 for a, b in bands),
            f"{size}: every note's fill is {ROW_HEIGHT - 3} pixels high: {bands}")

    _, _, empty_rows, _ = snapshot(f"{size}-empty.png", *options, "--state", empty)
    empty_pixels = note_pixels(empty_rows, width)
    h.check(not empty_pixels, f"{size}: an empty pattern shows no note colour, found {len(empty_pixels)} pixels "
                              f"such as {sorted(empty_pixels)[:3]}")

    _, _, one_rows, _ = snapshot(f"{size}-one.png", *options, "--state", one)
    one_pixels = note_pixels(one_rows, width)
    if not h.check(one_pixels, f"{size}: a single note shows in the grid"):
        continue
    xs, ys = [x for x, _ in one_pixels], [y for _, y in one_pixels]
    # Its row is the row of pitch 48 among the eleven (the fifth from the top).
    row_48 = bands[len(many_pitches) - 1 - many_pitches.index(48)] if len(bands) == len(many_pitches) else None
    h.check(row_48 is not None and (min(ys), max(ys)) == row_48,
            f"{size}: the note at pitch 48 fills rows {row_48}, found {min(ys)}..{max(ys)}")
    # Its steps. The fill lies inside a one-pixel outline and left of a
    # two-pixel length handle: the note's rectangle is x from min - 1,
    # (int)(4 steps) - 1 wide, and starts (int)(8 steps) right of the grid.
    rect_left, rect_width = min(xs) - 1, max(xs) - min(xs) + 4
    step = (rect_width + 1.5) / 4
    grid_left = VIEWPORT[0] + KEYBOARD_WIDTH
    h.check(2 * (rect_width + 1) <= rect_left - grid_left <= 2 * rect_width + 3 and 5 <= step <= 80,
            f"{size}: the note covers steps 8..11: rectangle from x {rect_left}, {rect_width} wide "
            f"(grid from x {grid_left})")
    # The notes across the loop reach its end, or the edge of the view.
    band_xs = [x for x, y in many_pixels if bands and y == bands[0][0] + 1]
    view_right = VIEWPORT[0] + VIEWPORT[2] + (width - 700) - 1
    loop_right = grid_left + LOOP_STEPS * step - 1
    h.check(bool(band_xs) and max(band_xs) + 2 >= min(loop_right, view_right - 12) - 5
            and max(band_xs) + 2 <= loop_right + 5,
            f"{size}: a note across the loop ends at x {loop_right:.0f} or the view's edge {view_right}: "
            f"found {max(band_xs) if band_xs else '-'}")
h.finish()
