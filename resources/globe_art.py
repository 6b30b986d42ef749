"""The drawings the program pictures are made of, with ImageMagick's convert:
the globe with its update arrow, the client's notification-area icons (the
globe with a badge saying the state) and the installer's icon (the globe with
a parcel). Shared by make-art.py (the committed pictures) and the icon makers
the build runs (make_client_icons.py, make_installer_icon.py).
"""
import math
import os
import subprocess

# The convert program; the build names the one it found.
CONVERT = os.environ.get("QVR_CONVERT", "convert")

FACE = "rgb(240,240,240)"
SEA = "rgb(28,96,168)"
LAND = "rgb(64,160,80)"
RING = "rgb(16,56,104)"
ACCENT = "rgb(232,128,24)"


def convert(*args):
    subprocess.run([CONVERT, *args], check=True)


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


def setup(size, out, tmp):
    """The installer's icon: the client's globe with a parcel in the lower
    right corner."""
    globe(size, tmp, "none")
    b = size * 45 // 100
    w = max(1.0, size / 32)
    lid = size - b + b // 3
    convert(tmp,
            "-fill", "rgb(176,120,64)", "-stroke", "rgb(96,64,32)", "-strokewidth", f"{w:.2f}",
            "-draw", f"rectangle {size - b},{size - b} {size - 1},{size - 1}",
            "-draw", f"line {size - b},{lid} {size - 1},{lid}",
            out)
