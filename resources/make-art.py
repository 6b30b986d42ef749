#!/usr/bin/env python3
"""Redraws the installer's committed pictures (logo, browse glyph, icon) with
ImageMagick.

The outputs are committed; run this only after changing the drawing (here
or in globe_art.py), and commit what it writes. The client's icons are not
among them: the build makes those (make_client_icons.py).

Transparency follows the toolkit's rule for bitmaps: the bottom-left pixel
gives the colour that counts as transparent. Both bitmaps use the 3D face
colour (240,240,240), so they also look right where they are drawn opaque.
"""
import os
import tempfile

from globe_art import FACE, RING, convert, globe


def folder(body, edge, out):
    convert("-size", "16x16", f"xc:{FACE}",
            "-fill", body, "-stroke", edge, "-strokewidth", "1",
            "-draw", "polygon 1,4 6,4 7,5 14,5 14,13 1,13",
            "-draw", "line 1,7 14,7", out)


def main():
    os.chdir(os.path.dirname(os.path.abspath(__file__)))
    with tempfile.TemporaryDirectory() as tmp:
        def t(name):
            return os.path.join(tmp, name)

        # Logo: 112 x 110, the globe above the product letters; 24-bit.
        globe(88, t("globe.png"), FACE)
        convert("-size", "112x110", f"xc:{FACE}",
                t("globe.png"), "-geometry", "+12+0", "-composite",
                "-font", "DejaVu-Sans-Bold", "-pointsize", "20", "-fill", RING,
                "-gravity", "south", "-annotate", "+0+2", "QVR",
                "-type", "TrueColor", "BMP3:logo.bmp")

        # Browse glyph: a folder, normal and disabled, side by side (32 x 16).
        folder("rgb(248,208,88)", "rgb(128,96,24)", t("folder.png"))
        folder("rgb(200,200,200)", "rgb(128,128,128)", t("folder-disabled.png"))
        convert(t("folder.png"), t("folder-disabled.png"), "+append",
                "-type", "TrueColor", "BMP3:folder-glyph.bmp")

        # The installer's icon, 16, 32 and 48 pixels on a transparent
        # background: the client's globe with a parcel in the lower right
        # corner.
        sizes = (16, 32, 48)
        for s in sizes:
            globe(s, t(f"client-{s}.png"), "none")
            b = s * 45 // 100
            convert(t(f"client-{s}.png"),
                    "-fill", "rgb(176,120,64)", "-stroke", "rgb(96,64,32)", "-strokewidth", "1",
                    "-draw", f"rectangle {s - b},{s - b} {s - 1},{s - 1}",
                    "-draw", f"line {s - b},{s - b + b // 3} {s - 1},{s - b + b // 3}",
                    t(f"setup-{s}.png"))
        convert(*[t(f"setup-{s}.png") for s in sizes], "installer.ico")


if __name__ == "__main__":
    main()
