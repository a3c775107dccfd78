#!/usr/bin/env python3
"""Draws the five 16 x 16 waveform pictures as XPM files, oscilloscope style:
black screen, dark green axes, the trace in bright green (sine, square,
triangular), white (white noise) or pink (pink noise).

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


def row_for(value):
    """Row of a value in -1 .. 1 (1 at the top)."""
    middle = (TOP + BOTTOM) / 2
    return int(round(middle - value * (BOTTOM - TOP) / 2))


def draw(values, trace):
    grid = [["."] * SIZE for _ in range(SIZE)]
    for x in range(1, SIZE - 1):
        grid[AXIS_ROW][x] = "a"
    for y in range(1, SIZE - 1):
        grid[y][AXIS_COLUMN] = "a"
    rows = [row_for(v) for v in values]
    for i, y in enumerate(rows):
        x = FIRST + i
        grid[y][x] = trace
        if i == 0:
            continue
        # Join to the point before: the first half of the step in the column
        # before, the rest in this one, so the trace stays unbroken and even.
        previous = rows[i - 1]
        step = 1 if y > previous else -1
        between = list(range(previous + step, y, step))
        half = len(between) // 2
        for r in between[:half]:
            grid[r][x - 1] = trace
        for r in between[half:]:
            grid[r][x] = trace
    return ["".join(line) for line in grid]


def columns():
    return range(LAST - FIRST + 1)


def sine():
    n = LAST - FIRST
    return [math.sin(2 * math.pi * i / n) for i in columns()]


def square():
    n = LAST - FIRST + 1
    return [1.0 if i < n // 2 else -1.0 for i in columns()]


def triangular():
    n = LAST - FIRST
    return [1 - 4 * abs(i / n - 0.5) for i in columns()]


def white_noise():
    # Jumps from sample to sample: alternate the sign, random size.
    rng = random.Random(1)
    return [(1 if i % 2 else -1) * rng.uniform(0.3, 1) for i in columns()]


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
    return [max(-1.0, min(1.0, v)) for v in values]


def write_xpm(name, trace, values):
    lines = draw(values, trace)
    used = sorted({c for line in lines for c in line})
    out = ["/* XPM */", "static const char* const %s_xpm[] = {" % name.lower()]
    out.append('"%d %d %d 1",' % (SIZE, SIZE, len(used)))
    out += ['"%s c %s",' % (c, COLOURS[c]) for c in used]
    out += ['"%s"%s' % (line, "," if i < SIZE - 1 else "") for i, line in enumerate(lines)]
    out.append("};")
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), name + ".xpm")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    write_xpm("SINE", "g", sine())
    write_xpm("SQUARE", "g", square())
    write_xpm("TRIANGULAR", "g", triangular())
    write_xpm("WHITE", "w", white_noise())
    write_xpm("PINK", "p", pink_noise())
