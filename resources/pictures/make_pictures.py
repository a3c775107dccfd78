#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the five 16 x 16 waveform pictures as XPM files, oscilloscope style:
black screen, dark green axes, the trace in bright green (sine, square,
triangular), white (white noise) or pink (pink noise).

Each picture is also drawn at twice the size (NAME@2x.xpm, 32 x 32) from the
same curve, so that it stays sharp on a high-density screen.

Run once; the XPM files it writes beside itself are what the program compiles in.
"""
import math
import os
import random

SIZE = 16
AXIS_ROW = 8          # the time axis
AXIS_COLUMN = 1       # the amplitude axis
FIRST, LAST = 2, 14   # trace columns
TOP, BOTTOM = 3, 13   # trace extremes (rows)

COLOURS = {
    ".": "#000000",  # screen
    "a": "#006000",  # axes
    "g": "#00FF00",  # bright green trace
    "w": "#FFFFFF",  # white noise trace
    "p": "#FF80C0",  # pink noise trace
}


def row_for(value, scale=1):
    """Row of a value in -1 .. 1 (1 at the top) in a picture drawn at scale."""
    middle = (TOP + BOTTOM) / 2
    return int(round((middle - value * (BOTTOM - TOP) / 2) * scale))


def draw(curve, trace, scale=1):
    """The picture of curve(t), t in 0 .. LAST - FIRST, at scale: axes and
    trace scale lines wide, the trace sampled once per pixel column."""
    size = SIZE * scale
    grid = [["."] * size for _ in range(size)]
    for x in range(scale, size - scale):
        for w in range(scale):
            grid[AXIS_ROW * scale + w][x] = "a"
    for y in range(scale, size - scale):
        for w in range(scale):
            grid[y][AXIS_COLUMN * scale + w] = "a"
    count = (LAST - FIRST) * scale + 1
    rows = [row_for(curve(i / scale), scale) for i in range(count)]
    line = set()
    for i, y in enumerate(rows):
        x = FIRST * scale + i
        line.add((y, x))
        if i == 0:
            continue
        # Join to the point before: the first half of the step in the column
        # before, the rest in this one, so the trace stays unbroken and even.
        previous = rows[i - 1]
        step = 1 if y > previous else -1
        between = list(range(previous + step, y, step))
        half = len(between) // 2
        line.update((r, x - 1) for r in between[:half])
        line.update((r, x) for r in between[half:])
    # The trace is scale pixels wide, like the axes.
    for y, x in line:
        for dy in range(scale):
            for dx in range(scale):
                grid[min(y + dy, size - 1)][min(x + dx, size - 1)] = trace
    return ["".join(line) for line in grid]


def columns():
    return range(LAST - FIRST + 1)


def held(values):
    """A curve through values at whole t, joined by straight lines between."""
    def curve(t):
        i = min(int(t), len(values) - 1)
        if i == len(values) - 1:
            return values[i]
        return values[i] + (values[i + 1] - values[i]) * (t - i)
    return curve


def sine(t):
    return math.sin(2 * math.pi * t / (LAST - FIRST))


def square(t):
    return 1.0 if t < (LAST - FIRST + 1) // 2 else -1.0


def triangular(t):
    return 1 - 4 * abs(t / (LAST - FIRST) - 0.5)


def white_noise():
    # Jumps from sample to sample: alternate the sign, random size.
    rng = random.Random(1)
    return held([(1 if i % 2 else -1) * rng.uniform(0.3, 1) for i in columns()])


def pink_noise():
    # Slower wander than the white noise: the sum of a few held random rows.
    rng = random.Random(7)
    rows = [rng.uniform(-1, 1) for _ in range(3)]
    values = []
    for i in columns():
        for k in range(3):
            if i % (1 << k) == 0:
                rows[k] = rng.uniform(-1, 1)
        values.append(sum(rows) / 3 * 1.6)
    return held([max(-1.0, min(1.0, v)) for v in values])


def write_xpm(name, trace, curve, scale=1):
    lines = draw(curve, trace, scale)
    size = SIZE * scale
    file_name = name if scale == 1 else "%s@%dx" % (name, scale)
    used = sorted({c for line in lines for c in line})
    out = ["/* XPM */", "static const char* const %s_xpm[] = {" % file_name.lower().replace("@", "_")]
    out.append('"%d %d %d 1",' % (size, size, len(used)))
    out += ['"%s c %s",' % (c, COLOURS[c]) for c in used]
    out += ['"%s"%s' % (line, "," if i < size - 1 else "") for i, line in enumerate(lines)]
    out.append("};")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), file_name + ".xpm")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    for scale in (1, 2):
        write_xpm("SINE", "g", sine, scale)
        write_xpm("SQUARE", "g", square, scale)
        write_xpm("TRIANGULAR", "g", triangular, scale)
        write_xpm("WHITE", "w", white_noise(), scale)
        write_xpm("PINK", "p", pink_noise(), scale)
