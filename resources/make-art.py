#!/usr/bin/env python3
"""Redraws the committed pictures (logo, browse glyph, icons) with ImageMagick.

The outputs are committed, so a build never needs ImageMagick; run this only
after changing the drawing below, and commit what it writes.

Transparency follows the toolkit's rule for bitmaps: the bottom-left pixel
gives the colour that counts as transparent. Both bitmaps use the 3D face
colour (240,240,240), so they also look right where they are drawn opaque.
"""
import math
import os
import subprocess
import tempfile

FACE = "rgb(240,240,240)"
SEA = "rgb(28,96,168)"
LAND = "rgb(64,160,80)"
RING = "rgb(16,56,104)"
ACCENT = "rgb(232,128,24)"


def convert(*args):
    subprocess.run(["convert", *args], check=True)


def pt(x, y):
    return f"{x:.2f},{y:.2f}"


def globe(size, out, background):
    """A globe with an update arrow curving over it."""
    c = size / 2
    r = size * 0.34
    w = max(1.0, size / 24)
    big = r * 1.3
    a0, a1 = math.radians(200), math.radians(335)
    # A polyline with round joins: ImageMagick 6 draws a closing chord for a
    # thick stroked arc path, and for a polyline with mitred joins.
    arc = [a0 + (a1 - a0) * i / 24 for i in range(25)]
    end = (c + big * math.cos(a1), c + big * math.sin(a1))
    tangent = (-math.sin(a1), math.cos(a1))
    normal = (math.cos(a1), math.sin(a1))
    head = max(2.0, size * 0.10)
    tip = (end[0] + tangent[0] * head * 1.4, end[1] + tangent[1] * head * 1.4)
    left = (end[0] + normal[0] * head, end[1] + normal[1] * head)
    right = (end[0] - normal[0] * head, end[1] - normal[1] * head)
    convert(
        "-size", f"{size}x{size}", f"xc:{background}",
        "-fill", SEA, "-stroke", RING, "-strokewidth", f"{w:.2f}",
        "-draw", f"circle {pt(c, c)} {pt(c, c - r)}",
        "-fill", LAND, "-stroke", "none",
        "-draw", f"ellipse {pt(c - r * 0.30, c - r * 0.25)} {pt(r * 0.38, r * 0.30)} 0,360",
        "-draw", f"ellipse {pt(c + r * 0.35, c + r * 0.35)} {pt(r * 0.28, r * 0.22)} 0,360",
        "-fill", "none", "-stroke", RING, "-strokewidth", f"{w:.2f}",
        "-draw", f"ellipse {pt(c, c)} {pt(r * 0.45, r)} 0,360",
        "-draw", f"line {pt(c - r, c)} {pt(c + r, c)}",
        "-stroke", ACCENT, "-strokewidth", f"{w * 2:.2f}",
        "-draw", "stroke-linejoin round polyline " + " ".join(pt(c + big * math.cos(a), c + big * math.sin(a)) for a in arc),
        "-fill", ACCENT, "-stroke", "none",
        "-draw", f"polygon {pt(*tip)} {pt(*left)} {pt(*right)}",
        out)


def folder(body, edge, out):
    convert("-size", "16x16", f"xc:{FACE}",
            "-fill", body, "-stroke", edge, "-strokewidth", "1",
            "-draw", "polygon 1,4 6,4 7,5 14,5 14,13 1,13",
            "-draw", "line 1,7 14,7", out)


# The client's notification-area icons: the globe with a badge in the lower
# right corner saying the state, distinct by shape as well as colour.
TRAY_BADGES = {
    "updated": "rgb(40,150,60)",
    "working": "rgb(40,110,200)",
    "stopped": "rgb(200,40,40)",
    "trouble": "rgb(230,160,20)",
}


def tray(state, size, out, tmp):
    globe(size, tmp, "none")
    b = size * 9 // 16  # badge diameter
    x0, y0 = size - b, size - b
    c = (x0 + b / 2 - 0.5, y0 + b / 2 - 0.5)
    w = max(1.0, size / 12)
    args = [tmp, "-fill", TRAY_BADGES[state], "-stroke", "white", "-strokewidth", f"{max(1.0, size / 24):.2f}"]
    if state == "trouble":
        args += ["-draw", f"polygon {pt(c[0], y0)} {pt(size - 0.5, size - 0.5)} {pt(x0, size - 0.5)}"]
    elif state == "stopped":
        args += ["-draw", f"rectangle {x0},{y0} {size - 1},{size - 1}"]
    else:
        args += ["-draw", f"circle {pt(*c)} {pt(c[0], y0)}"]
    args += ["-fill", "none", "-stroke", "white", "-strokewidth", f"{w:.2f}"]
    if state == "updated":
        args += ["-draw", "polyline " + " ".join([pt(x0 + b * 0.25, y0 + b * 0.52), pt(x0 + b * 0.45, y0 + b * 0.72), pt(x0 + b * 0.78, y0 + b * 0.30)])]
    elif state == "working":
        args += ["-draw", f"line {pt(c[0], y0 + b * 0.25)} {pt(c[0], c[1])}",
                 "-draw", f"line {pt(c[0], c[1])} {pt(x0 + b * 0.75, c[1])}"]
    elif state == "stopped":
        args += ["-draw", f"line {pt(x0 + b * 0.25, c[1])} {pt(x0 + b * 0.75, c[1])}"]
    else:
        args += ["-draw", f"line {pt(c[0], y0 + b * 0.40)} {pt(c[0], y0 + b * 0.70)}",
                 "-draw", f"point {pt(c[0], y0 + b * 0.85)}"]
    convert(*args, out)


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

        # Icons, 16, 32 and 48 pixels on a transparent background. The
        # installer's adds a parcel in the lower right corner.
        sizes = (16, 32, 48)
        for s in sizes:
            globe(s, t(f"client-{s}.png"), "none")
            b = s * 45 // 100
            convert(t(f"client-{s}.png"),
                    "-fill", "rgb(176,120,64)", "-stroke", "rgb(96,64,32)", "-strokewidth", "1",
                    "-draw", f"rectangle {s - b},{s - b} {s - 1},{s - 1}",
                    "-draw", f"line {s - b},{s - b + b // 3} {s - 1},{s - b + b // 3}",
                    t(f"setup-{s}.png"))
        convert(*[t(f"client-{s}.png") for s in sizes], "client.ico")
        convert(*[t(f"setup-{s}.png") for s in sizes], "installer.ico")

        # 16 pixels at 100 %, 24 at 150 %, 32 at 200 %.
        for state in TRAY_BADGES:
            for s in (16, 24, 32):
                tray(state, s, t(f"tray-{state}-{s}.png"), t("tray-globe.png"))
            convert(*[t(f"tray-{state}-{s}.png") for s in (16, 24, 32)], f"tray-{state}.ico")


if __name__ == "__main__":
    main()
