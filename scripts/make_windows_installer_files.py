#!/usr/bin/env python3
"""Makes the files the Windows installer carries besides the plug-in, from
the repository's own sources (scripts/build_windows.sh runs it at build time):

  make_windows_installer_files.py OUTPUT_DIR

  velmarino.ico            the installer's and uninstaller's icon, the
                           plug-in's logo (resources/logo.png) on a square tile
  wizard.bmp               the picture beside the Welcome and Finish pages
                           (164 x 314, the size the page template expects)
  LICENSE.txt              LICENSE with Windows line endings
  THIRD_PARTY_NOTICES.txt  THIRD_PARTY_NOTICES.md as plain text with Windows
                           line endings, naming the files as installed

Needs python3-pil (Debian's interpreter: /usr/bin/python3).
"""
import os
import re
import sys

from PIL import Image, ImageDraw, ImageFont

REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
COMPANY, PRODUCT = "Quenbar", "Velmarino"
TILE = (40, 48, 56)  # the logo's own tile colour
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
# The names the documents have once installed.
INSTALLED_NAMES = {"LICENSE": "LICENSE.txt", "THIRD_PARTY_NOTICES.md": "THIRD_PARTY_NOTICES.txt"}


def logo():
    return Image.open(os.path.join(REPOSITORY, "resources", "logo.png")).convert("RGBA")


def make_icon(target):
    """The logo in the middle of a rounded square of its own tile colour."""
    size = 256
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    ImageDraw.Draw(image).rounded_rectangle((0, 0, size - 1, size - 1), radius=40, fill=TILE + (255,))
    mark = logo()
    width = size - 24
    mark = mark.resize((width, round(mark.height * width / mark.width)), Image.LANCZOS)
    image.alpha_composite(mark, ((size - mark.width) // 2, (size - mark.height) // 2))
    image.save(target, format="ICO", sizes=[(16, 16), (24, 24), (32, 32), (48, 48), (64, 64), (256, 256)])


def font(size):
    try:
        return ImageFont.truetype(FONT, size)
    except OSError:
        return ImageFont.load_default()


def make_wizard_picture(target):
    """A dark panel, darker downwards, with the logo and the product's and
    the maker's names."""
    width, height = 164, 314
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    for y in range(height):
        shade = 1.0 - 0.45 * y / (height - 1)
        draw.line((0, y, width, y), fill=tuple(round(c * shade) for c in TILE))
    mark = logo()
    image.paste(mark, ((width - mark.width) // 2, 48), mark)
    for text, size, top, colour in ((PRODUCT, 20, 124, (236, 240, 244)), (f"by {COMPANY}", 13, 152, (170, 182, 194))):
        face = font(size)
        left, _, right, _ = draw.textbbox((0, 0), text, font=face)
        draw.text(((width - (right - left)) // 2, top), text, font=face, fill=colour)
    image.save(target, format="BMP")


def windows_lines(text):
    return text.replace("\r\n", "\n").replace("\n", "\r\n")


def plain_text(markdown):
    """Markdown as a text editor should show it: headings underlined, no code
    marks, links written out, the documents named as installed."""
    lines = []
    for line in markdown.splitlines():
        heading = re.match(r"^(#+)\s+(.*)$", line)
        if heading:
            title = heading.group(2).strip()
            lines += [title, ("=" if len(heading.group(1)) == 1 else "-") * len(title)]
            continue
        for source, installed in INSTALLED_NAMES.items():
            line = line.replace(f"`{source}`", installed)
        line = re.sub(r"`([^`]*)`", r"\1", line)
        line = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", r"\1 (\2)", line)
        lines.append(line)
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    output = sys.argv[1]
    os.makedirs(output, exist_ok=True)
    make_icon(os.path.join(output, "velmarino.ico"))
    make_wizard_picture(os.path.join(output, "wizard.bmp"))
    with open(os.path.join(REPOSITORY, "LICENSE"), encoding="utf-8") as f:
        licence = f.read()
    with open(os.path.join(REPOSITORY, "THIRD_PARTY_NOTICES.md"), encoding="utf-8") as f:
        notice = plain_text(f.read())
    for name, text in (("LICENSE.txt", licence), ("THIRD_PARTY_NOTICES.txt", notice)):
        with open(os.path.join(output, name), "w", encoding="utf-8", newline="") as f:
            f.write(windows_lines(text))


if __name__ == "__main__":
    main()
