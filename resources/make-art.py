#!/usr/bin/env python3
"""Redraws the installer's committed pictures (logo, browse glyph) with
ImageMagick.

The outputs are committed; run this only after changing the drawing (here
or in globe_art.py), and commit what it writes. The client's icons are not
among them, nor is the installer's: the build makes those
(make_client_icons.py, make_installer_icon.py).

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


if __name__ == "__main__":
    main()
