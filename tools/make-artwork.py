#!/usr/bin/python3
"""Draws the launcher's two images from code, the same bytes on every run.

    tools/make-artwork.py [output-folder]      (default: frontend/assets)

quorvin-battlefield-bg.png  1536x1024 RGB: a misty battlefield at dusk, ruined towers on the
                            horizon under a thin red light, banners on spears, a wrecked
                            trebuchet, shields and a war map on the ground.
quorvin.ico                 16, 32, 48 and 256 px RGBA PNG images of the Quorvin crest: a dark-red
                            shield with a gold rim bearing a gold Q.

Needs Debian's python3-pil and python3-numpy. Every random choice comes from fixed seeds.
"""

import io
import math
import sys
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

WIDTH, HEIGHT = 1536, 1024
SUPER = 2  # silhouettes are drawn at twice the size and scaled down for smooth edges
HORIZON = 560


# ---------------------------------------------------------------------------------------------
# Noise and masks

def value_noise(rng, height, width, cell_x, cell_y):
    """Smoothly interpolated random values on a grid of cell_x by cell_y pixels."""
    grid = rng.random((int(height / cell_y) + 3, int(width / cell_x) + 3))
    ys = np.arange(height) / cell_y
    xs = np.arange(width) / cell_x
    y0 = ys.astype(int)
    x0 = xs.astype(int)
    fy = ys - y0
    fx = xs - x0
    fy = fy * fy * (3 - 2 * fy)
    fx = fx * fx * (3 - 2 * fx)
    a = grid[y0][:, x0]
    b = grid[y0][:, x0 + 1]
    c = grid[y0 + 1][:, x0]
    d = grid[y0 + 1][:, x0 + 1]
    top = a + (b - a) * fx
    bottom = c + (d - c) * fx
    return top + (bottom - top) * fy[:, None]


def fbm(seed, cell_x, cell_y, octaves=5, height=HEIGHT, width=WIDTH):
    """Fractal noise in 0..1: octaves of value noise, each half the size and weight."""
    rng = np.random.default_rng(seed)
    total = np.zeros((height, width))
    weight = 1.0
    norm = 0.0
    for _ in range(octaves):
        total += weight * value_noise(rng, height, width, max(cell_x, 1), max(cell_y, 1))
        norm += weight
        weight *= 0.5
        cell_x /= 2
        cell_y /= 2
    return total / norm


def smoothstep(edge0, edge1, x):
    t = np.clip((x - edge0) / (edge1 - edge0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


class Canvas:
    """A float RGB picture that silhouettes, light and haze are painted onto."""

    def __init__(self):
        self.rgb = np.zeros((HEIGHT, WIDTH, 3))
        self.rows = np.arange(HEIGHT)[:, None]
        self.cols = np.arange(WIDTH)[None, :]

    def paint(self, mask, color, alpha=1.0):
        m = np.clip(mask * alpha, 0.0, 1.0)[..., None]
        self.rgb = self.rgb * (1 - m) + np.asarray(color, dtype=float) * m

    def add(self, mask, color):
        self.rgb = self.rgb + mask[..., None] * np.asarray(color, dtype=float)


def new_mask():
    image = Image.new("L", (WIDTH * SUPER, HEIGHT * SUPER), 0)
    return image, ImageDraw.Draw(image)


def finish_mask(image):
    small = image.resize((WIDTH, HEIGHT), Image.LANCZOS)
    return np.asarray(small, dtype=float) / 255.0


def s(points):
    """Scales picture coordinates to the supersampled mask."""
    return [(x * SUPER, y * SUPER) for x, y in points]


def rim_light(mask, reach=3):
    """The top edges of a silhouette: where the mask is set and the pixels above are not."""
    above = np.zeros_like(mask)
    above[reach:] = mask[:-reach]
    return np.clip(mask - above, 0.0, 1.0)


# ---------------------------------------------------------------------------------------------
# Sky, horizon light and haze

def draw_sky(canvas):
    y = canvas.rows / HEIGHT
    h = HORIZON / HEIGHT
    up = np.clip((h - y) / h, 0.0, 1.0)[..., None]  # 0 at the horizon, 1 at the top
    top = np.array([8, 8, 10])
    mid = np.array([34, 28, 31])
    low = np.array([84, 36, 31])
    sky = top * up ** 0.7 + mid * (1 - up ** 0.7)
    glow = np.exp(-((HORIZON - canvas.rows) / 70.0) ** 2)[..., None]
    sky = sky * (1 - glow * 0.7) + low * glow * 0.7
    canvas.rgb = np.broadcast_to(sky, (HEIGHT, WIDTH, 3)).copy()
    # The sun has just gone down behind the ruin: a wide, low glow.
    sun = np.exp(-(((canvas.cols - 1010) / 560.0) ** 2 + ((canvas.rows - HORIZON) / 150.0) ** 2))
    canvas.add(sun * (canvas.rows < HORIZON + 10), (64, 20, 13))

    # Cloud banks, stretched along the horizon, darker than the sky behind them.
    density = fbm(11, 520, 64, octaves=6)
    clouds = smoothstep(0.46, 0.72, density) * (canvas.rows < HORIZON + 20)
    canvas.paint(clouds, (15, 13, 15), 0.8)
    # Their undersides catch the last red light: cloud where the cloud above it is thinner.
    below = np.zeros_like(clouds)
    below[:-10] = clouds[10:]
    underside = np.clip(clouds - below, 0.0, 1.0)
    underside = np.asarray(Image.fromarray((underside * 255).astype(np.uint8)).filter(
        ImageFilter.GaussianBlur(4)), dtype=float) / 255.0
    nearness = np.exp(-((HORIZON - 60 - canvas.rows) / 240.0) ** 2)
    canvas.add(underside * nearness * 1.4, (110, 34, 22))
    # Thin streaks of lit cloud low over the horizon.
    streaks = smoothstep(0.58, 0.8, fbm(12, 640, 18, octaves=4))
    canvas.add(streaks * np.exp(-((HORIZON - 70 - canvas.rows) / 60.0) ** 2), (96, 30, 20))

    # The thin red light on the horizon, brightest a little right of the middle.
    across = np.exp(-((canvas.cols - 1000) / 560.0) ** 2)
    band = np.exp(-((canvas.rows - (HORIZON - 4)) / 8.0) ** 2) * (0.45 + 0.55 * across)
    canvas.add(band, (170, 40, 24))
    core = np.exp(-((canvas.rows - (HORIZON - 3)) / 2.0) ** 2) * across
    canvas.add(core, (130, 60, 34))


def draw_birds(canvas):
    image, draw = new_mask()
    rng = np.random.default_rng(31)
    for _ in range(9):
        x = 520 + rng.random() * 520
        y = 150 + rng.random() * 180
        span = 5 + rng.random() * 6
        droop = span * (0.25 + rng.random() * 0.25)
        pts = [(x - span, y - droop), (x - span * 0.4, y - droop * 0.2), (x, y + 1.5),
               (x + span * 0.4, y - droop * 0.3), (x + span, y - droop * 1.1)]
        draw.line(s(pts), fill=255, width=int(2 * SUPER), joint="curve")
    canvas.paint(finish_mask(image), (12, 9, 10), 0.85)


def haze(canvas, seed, center, spread, strength, color=(60, 44, 44)):
    """A drifting bank of mist centred on one row of the picture."""
    fog = fbm(seed, 380, 46, octaves=5)
    band = np.exp(-((canvas.rows - center) / spread) ** 2)
    canvas.paint(smoothstep(0.25, 0.85, fog) * band, color, strength)


# ---------------------------------------------------------------------------------------------
# Ruined castle on the horizon

def crenellated_top(x0, x1, y, merlon, gap, rng, ruin=0.0):
    """Points of a crenellated top edge from x0 to x1, with merlons knocked off at random."""
    pts = []
    x = x0
    while x < x1:
        w = min(merlon, x1 - x)
        h = merlon * 0.9
        if rng.random() < ruin:
            pts += [(x, y + rng.random() * merlon), (x + w, y + rng.random() * merlon)]
        else:
            pts += [(x, y), (x, y - h), (x + w, y - h), (x + w, y)]
        x += w + gap
        if x < x1:
            pts += [(x - gap, y), (x, y)]
    return pts


def tower(draw, rng, cx, base, width, height, broken=False, roof=False):
    left, right, top = cx - width / 2, cx + width / 2, base - height
    if broken:
        # A jagged break across the top, one side standing higher than the other.
        steps = 7
        edge = []
        for i in range(steps + 1):
            x = left + (right - left) * i / steps
            drop = (i / steps) * height * 0.28 + rng.random() * height * 0.12
            edge.append((x, top + drop))
        pts = [(left, base)] + edge + [(right, base)]
    elif roof:
        pts = [(left, base), (left, top), (left - 4, top), (cx, top - width * 1.2),
               (right + 4, top), (right, top), (right, base)]
    else:
        pts = [(left - 3, base), (left - 3, top + 8), (left - 6, top + 8), (left - 6, top)]
        pts += crenellated_top(left - 6, right + 6, top, width / 5, width / 9, rng, ruin=0.3)
        pts += [(right + 6, top), (right + 6, top + 8), (right + 3, top + 8), (right + 3, base)]
    draw.polygon(s(pts), fill=255)


def castle_mask(seed, base, scale, x_offset, hill=True):
    rng = np.random.default_rng(seed)
    image, draw = new_mask()

    if hill:
        # The hill the castle stands on.
        outline = [(x_offset - 260 * scale, base + 60)]
        for i in range(41):
            t = i / 40
            x = x_offset - 260 * scale + t * 1040 * scale
            y = base + 30 - math.sin(t * math.pi) ** 1.2 * 64 * scale + math.sin(t * 17) * 2
            outline.append((x, y))
        outline.append((x_offset + 780 * scale, base + 60))
        draw.polygon(s(outline), fill=255)

    wall_top = base - 70 * scale
    # Curtain wall with two breaches.
    segments = [(0, 150), (188, 330), (372, 520)]
    for a, b in segments:
        x0, x1 = x_offset + a * scale, x_offset + b * scale
        pts = [(x0, base - 20 * scale)]
        pts += crenellated_top(x0, x1, wall_top, 9 * scale, 6 * scale, rng, ruin=0.35)
        pts += [(x1, base - 20 * scale)]
        draw.polygon(s(pts), fill=255)
    # Rubble in the breaches.
    for a in (150, 330):
        x0 = x_offset + a * scale
        pts = [(x0 - 6, base - 10), (x0 + 8, wall_top + 28 * scale), (x0 + 18, wall_top + 40 * scale),
               (x0 + 30, wall_top + 30 * scale), (x0 + 44 * scale, base - 10)]
        draw.polygon(s(pts), fill=255)

    towers = [
        (-10, 46, 150, False, False),
        (150, 38, 118, True, False),
        (250, 64, 230, False, False),
        (300, 40, 190, True, False),
        (372, 44, 132, False, True),
        (520, 50, 160, True, False),
    ]
    for cx, width, height, broken, roof in towers:
        tower(draw, rng, x_offset + cx * scale, base - 10 * scale, width * scale, height * scale,
              broken, roof)
    # The keep's banner pole, standing bare.
    pole_x = x_offset + 250 * scale
    pole_top = base - 10 * scale - 230 * scale
    draw.line(s([(pole_x, pole_top), (pole_x, pole_top - 36 * scale)]), fill=255, width=int(3 * SUPER))
    return finish_mask(image)


def castle_windows(seed, base, scale, x_offset):
    """Slits in the towers, a few of them lit by fires inside the ruin."""
    rng = np.random.default_rng(seed)
    image, draw = new_mask()
    for cx, low, high in ((-10, 40, 120), (250, 50, 200), (300, 60, 140), (520, 40, 120)):
        for _ in range(3):
            x = x_offset + (cx + (rng.random() - 0.5) * 20) * scale
            y = base - (low + rng.random() * (high - low)) * scale
            draw.rectangle(s([(x - 1.2, y - 4), (x + 1.2, y + 4)]), fill=int(110 + rng.random() * 145))
    return finish_mask(image)


def draw_castles(canvas):
    # A far castle, half lost in the haze, then the main ruin.
    far = castle_mask(41, HORIZON + 24, 0.55, 170, hill=False)
    canvas.paint(far, (42, 32, 34), 0.85)
    canvas.add(rim_light(far, 1) * 0.35, (120, 40, 26))
    haze(canvas, 42, HORIZON - 20, 70, 0.35, (58, 38, 38))

    # Smoke rising from inside the ruin and drifting left, behind its towers.
    smoke = fbm(45, 70, 110, octaves=6)
    column = np.zeros((HEIGHT, WIDTH))
    for source_x, strength in ((1150, 1.0), (1395, 0.75)):
        rise = np.clip((HORIZON - 60 - canvas.rows) / 460.0, 0.0, 1.0)
        drift = source_x - rise ** 1.4 * 320
        width = 20 + rise * 150
        column += strength * np.exp(-((canvas.cols - drift) / width) ** 2) * (1 - rise) ** 0.6
    canvas.paint(smoothstep(0.3, 0.75, smoke) * np.clip(column, 0, 1), (40, 33, 35), 0.8)

    near = castle_mask(43, HORIZON + 14, 1.0, 860)
    canvas.paint(near, (20, 17, 19))
    canvas.add(rim_light(near, 2) * 0.9, (120, 40, 26))
    windows = castle_windows(44, HORIZON + 14, 1.0, 860) * near
    canvas.add(windows, (210, 80, 36))


# ---------------------------------------------------------------------------------------------
# The field: hills, ground, grass

def profile(seed, cell, amplitude):
    """A rolling skyline: one row of fractal noise, centred on zero."""
    return (fbm(seed, cell, 1, octaves=6, height=1, width=WIDTH)[0] - 0.5) * 2 * amplitude


def ridge(canvas, seed, base, cell, amplitude):
    """Mask of the land below a rolling line, with soft edges."""
    line = base + profile(seed, cell, amplitude)
    return np.clip(canvas.rows - line[None, :] + 0.5, 0.0, 1.0)


def grass_mask(seed, count, y_from, y_to, tall, spread=None):
    rng = np.random.default_rng(seed)
    image, draw = new_mask()
    for _ in range(count):
        x = spread(rng) if spread else rng.random() * WIDTH
        y = y_from + rng.random() ** 0.7 * (y_to - y_from)
        size = tall * (0.4 + 0.6 * (y - y_from) / max(y_to - y_from, 1)) * (0.6 + rng.random() * 0.6)
        for _ in range(5):
            lean = (rng.random() - 0.5) * size * 0.9
            draw.line(s([(x, y), (x + lean * 0.35, y - size * 0.55), (x + lean, y - size)]),
                      fill=255, width=max(1, int(1.4 * SUPER)))
    return finish_mask(image)


def mist(canvas, seed, center, spread, strength, color=(74, 60, 62)):
    """A drifting bank of pale mist lying across the field."""
    body = fbm(seed, 300, 34, octaves=6)
    wisps = fbm(seed + 1, 90, 14, octaves=4)
    density = smoothstep(0.35, 0.8, body * 0.75 + wisps * 0.25)
    band = np.exp(-((canvas.rows - center) / spread) ** 2)
    canvas.paint(density * band, color, strength)


def draw_field(canvas):
    far = ridge(canvas, 51, HORIZON + 26, 260, 16)
    canvas.paint(far, (27, 22, 23))
    mist(canvas, 52, HORIZON + 30, 34, 0.55)

    near = ridge(canvas, 53, HORIZON + 120, 420, 26)
    coarse = fbm(54, 160, 30, octaves=6)
    fine = fbm(58, 24, 8, octaves=3)
    depth = np.clip((canvas.rows - HORIZON - 100) / (HEIGHT - HORIZON - 100), 0.0, 1.0)
    tone = (0.55 + 0.45 * coarse + 0.25 * (fine - 0.5)) * (1.0 - 0.35 * depth)
    ground = np.stack([30 * tone, 24 * tone, 23 * tone], axis=-1)
    m = near[..., None]
    canvas.rgb = canvas.rgb * (1 - m) + ground * m
    canvas.paint(grass_mask(55, 520, HORIZON + 90, HORIZON + 170, 12), (15, 12, 12), 0.9)
    mist(canvas, 56, HORIZON + 120, 46, 0.45)

    # Puddles in the churned mud hold the red of the sky.
    pools = smoothstep(0.68, 0.74, fbm(57, 150, 26, octaves=5)) * smoothstep(0.4, 0.6, fbm(59, 300, 300, 3))
    pools *= (canvas.rows > HORIZON + 200) * near
    sheen = np.exp(-((canvas.rows - HORIZON - 240) / 160.0) ** 2)
    canvas.paint(pools, np.stack([22 + 26 * sheen, 16 + 8 * sheen, 17 + 6 * sheen], axis=-1), 0.8)
    canvas.add(rim_light(pools, 2) * sheen * 0.8, (90, 36, 26))


def draw_foreground(canvas):
    # Stones with a lit upper edge.
    rng = np.random.default_rng(111)
    image, draw = new_mask()
    for _ in range(40):
        x = rng.random() * WIDTH
        y = HORIZON + 240 + rng.random() ** 0.6 * (HEIGHT - HORIZON - 240)
        r = 3 + (y - HORIZON - 240) / 40 * (0.5 + rng.random())
        pts = [(x + math.cos(a) * r * (0.8 + rng.random() * 0.4), y + math.sin(a) * r * 0.55)
               for a in np.linspace(0, 2 * math.pi, 9, endpoint=False)]
        draw.polygon(s(pts), fill=255)
    stones = finish_mask(image)
    canvas.paint(stones, (24, 20, 20))
    canvas.add(rim_light(stones, 2) * 0.6, (110, 44, 30))
    mist(canvas, 112, HORIZON + 260, 60, 0.28, (60, 48, 50))
    # Tall dead grass along the bottom edge, framing the view.
    left = grass_mask(113, 90, HEIGHT - 30, HEIGHT + 20, 90, spread=lambda r: r.random() ** 2 * 420)
    right = grass_mask(114, 70, HEIGHT - 30, HEIGHT + 20, 80, spread=lambda r: WIDTH - r.random() ** 2 * 360)
    canvas.paint(np.clip(left + right, 0, 1), (8, 6, 6))


# ---------------------------------------------------------------------------------------------
# Wrecked trebuchet

def beam(draw, a, b, width):
    draw.line(s([a, b]), fill=255, width=int(width * SUPER))


def draw_trebuchet(canvas):
    image, draw = new_mask()
    ground = HORIZON + 176
    # Base frame, sagging to one side.
    beam(draw, (170, ground + 6), (520, ground - 8), 16)
    beam(draw, (200, ground + 14), (470, ground + 2), 9)
    # A-frame uprights meeting at the axle.
    axle = (350, ground - 210)
    beam(draw, (235, ground + 2), axle, 15)
    beam(draw, (455, ground - 6), axle, 15)
    beam(draw, (300, ground - 2), (362, ground - 160), 9)
    beam(draw, (268, ground - 70), (428, ground - 76), 8)
    # The throwing arm, snapped: the long end points at the sky, its tip torn off.
    arm_end = (548, ground - 372)
    beam(draw, (292, ground - 128), arm_end, 17)
    draw.polygon(s([(arm_end[0] - 8, arm_end[1] + 4), (arm_end[0] + 2, arm_end[1] - 18),
                    (arm_end[0] + 6, arm_end[1] - 6), (arm_end[0] + 14, arm_end[1] - 14),
                    (arm_end[0] + 10, arm_end[1] + 8)]), fill=255)
    # Its sling rope hanging from the arm.
    draw.line(s([(520, ground - 330), (528, ground - 260), (522, ground - 210)]), fill=255, width=int(2 * SUPER))
    # The counterweight box, fallen and tipped on the ground.
    draw.polygon(s([(120, ground + 10), (130, ground - 52), (212, ground - 62), (222, ground + 2)]), fill=255)
    # A broken wheel leaning on the frame.
    cx, cy, r = 470, ground - 40, 46
    draw.ellipse(s([(cx - r, cy - r), (cx + r, cy + r)]), outline=255, width=int(9 * SUPER))
    for k in range(6):
        if k == 4:
            continue  # a missing spoke
        ang = k * math.pi / 3 + 0.3
        beam(draw, (cx, cy), (cx + math.cos(ang) * r, cy + math.sin(ang) * r), 4)
    draw.ellipse(s([(cx - 9, cy - 9), (cx + 9, cy + 9)]), fill=255)
    # Loose planks.
    beam(draw, (560, ground + 20), (660, ground + 4), 7)
    beam(draw, (80, ground + 24), (150, ground + 30), 6)
    mask = finish_mask(image)

    wood = fbm(61, 20, 90, octaves=3)
    color = np.stack([15 + wood * 10, 11 + wood * 7, 10 + wood * 6], axis=-1)
    m = mask[..., None]
    canvas.rgb = canvas.rgb * (1 - m) + color * m
    canvas.add(rim_light(mask, 3) * 0.75, (130, 46, 28))


# ---------------------------------------------------------------------------------------------
# Spears with tattered banners

def banner(seed, pole_top, length, hang, flutter):
    """Mask of a tattered cloth hanging from a crossbar at pole_top, and its shading."""
    rng = np.random.default_rng(seed)
    image, draw = new_mask()
    shade_image = Image.new("L", image.size, 0)
    shade = ImageDraw.Draw(shade_image)
    x0, y0 = pole_top
    width = length
    rows = 24
    left, right = [], []
    for i in range(rows + 1):
        t = i / rows
        sway = flutter * math.sin(t * 3.2 + seed) * t
        y = y0 + t * hang
        left.append((x0 + sway, y))
        right.append((x0 + width + sway * 1.3 + t * flutter * 0.6, y + t * flutter * 0.4))
    # Tattered lower edge: tongues of cloth of different lengths.
    bottom = []
    tongues = 5
    for k in range(tongues + 1):
        t = k / tongues
        bx = left[-1][0] + (right[-1][0] - left[-1][0]) * t
        by = left[-1][1] + (right[-1][1] - left[-1][1]) * t
        bottom.append((bx, by + (rng.random() - 0.2) * hang * 0.22))
        if k < tongues:
            nx = bx + (right[-1][0] - left[-1][0]) / tongues * 0.5
            bottom.append((nx, by - hang * (0.08 + rng.random() * 0.22)))
    outline = left + bottom[::-1][::-1][1:] + right[::-1]
    draw.polygon(s(outline), fill=255)
    # Holes torn through the cloth.
    for _ in range(3):
        hx = x0 + width * (0.2 + rng.random() * 0.6)
        hy = y0 + hang * (0.3 + rng.random() * 0.5)
        r = 2 + rng.random() * 4
        pts = [(hx + math.cos(a) * r * (0.6 + rng.random()), hy + math.sin(a) * r * (0.6 + rng.random()))
               for a in np.linspace(0, 2 * math.pi, 7, endpoint=False)]
        draw.polygon(s(pts), fill=0)
    # Folds: vertical light and dark stripes across the width.
    for k in range(int(width)):
        value = int(128 + 110 * math.sin(k / width * math.pi * 3.5 + seed))
        shade.line(s([(x0 + k, y0), (x0 + k + flutter * 0.8, y0 + hang * 1.3)]), fill=value, width=SUPER + 1)
    return finish_mask(image), finish_mask(shade_image)


def draw_spears(canvas):
    spears = [
        # foot x, foot y, lean, height, banner length, hang, flutter
        (660, HORIZON + 236, 0.10, 300, 70, 120, 10),
        (742, HORIZON + 226, -0.05, 250, 0, 0, 0),
        (1090, HORIZON + 256, -0.14, 340, 84, 150, -14),
        (1288, HORIZON + 212, 0.06, 220, 56, 92, 8),
        (1460, HORIZON + 300, -0.08, 400, 96, 170, -12),
        (40, HORIZON + 270, 0.16, 320, 0, 0, 0),
    ]
    for index, (fx, fy, lean, height, length, hang, flutter) in enumerate(spears):
        image, draw = new_mask()
        tx, ty = fx + lean * height, fy - height
        beam(draw, (fx, fy), (tx, ty), 4)
        # Spearhead.
        dx, dy = (tx - fx) / height, (ty - fy) / height
        tip = (tx + dx * 26, ty + dy * 26)
        side = (-dy * 5, dx * 5)
        draw.polygon(s([(tx + side[0], ty + side[1]), tip, (tx - side[0], ty - side[1])]), fill=255)
        if length:
            bar_y = ty + 16
            bar_x = fx + lean * (height - 16)
            beam(draw, (bar_x - 4, bar_y), (bar_x + length + 4, bar_y), 3)
        pole = finish_mask(image)
        if length:
            cloth, folds = banner(70 + index, (bar_x, bar_y + 1), length, hang, flutter)
            light = 0.5 + 0.5 * folds
            color = np.stack([80 * light, 15 * light, 14 * light], axis=-1)
            m = cloth[..., None]
            canvas.rgb = canvas.rgb * (1 - m) + color * m
            canvas.add(rim_light(cloth, 2) * 0.45, (110, 30, 20))
        canvas.paint(pole, (14, 11, 11))
        canvas.add(rim_light(pole, 2) * 0.8, (140, 56, 32))
    mist(canvas, 75, HORIZON + 215, 50, 0.3)


# ---------------------------------------------------------------------------------------------
# Things on the ground: arrows, shields, the war map

def draw_arrows(canvas):
    rng = np.random.default_rng(81)
    image, draw = new_mask()
    for _ in range(26):
        x = rng.random() * WIDTH
        y = HORIZON + 230 + rng.random() * 230
        size = 18 + (y - HORIZON - 230) / 230 * 26
        lean = (rng.random() - 0.5) * 0.9
        top = (x + lean * size, y - size)
        beam(draw, (x, y), top, 1.6)
        draw.polygon(s([top, (top[0] - 4, top[1] + 5), (top[0] - 1, top[1] + 9)]), fill=255)
        draw.polygon(s([top, (top[0] + 4, top[1] + 5), (top[0] + 1, top[1] + 9)]), fill=255)
    mask = finish_mask(image)
    canvas.paint(mask, (18, 14, 14))
    canvas.add(rim_light(mask, 1) * 0.5, (120, 48, 30))


def round_shield(draw_body, draw_rim, draw_boss, cx, cy, rx, ry, tilt):
    box = s([(cx - rx, cy - ry), (cx + rx, cy + ry)])
    draw_body.ellipse(box, fill=255)
    draw_rim.ellipse(box, outline=255, width=int(max(2, rx * 0.09) * SUPER))
    bx, by = cx + tilt * rx * 0.1, cy - ry * 0.05
    draw_boss.ellipse(s([(bx - rx * 0.18, by - ry * 0.18), (bx + rx * 0.18, by + ry * 0.18)]), fill=255)


def draw_shields(canvas):
    body_img, body = new_mask()
    rim_img, rim = new_mask()
    boss_img, boss = new_mask()
    paint_img, paint = new_mask()
    shields = [(300, 930, 74, 30, 1), (1000, 960, 92, 36, -1), (1380, 880, 60, 24, 1), (860, 832, 40, 15, 1)]
    for cx, cy, rx, ry, tilt in shields:
        round_shield(body, rim, boss, cx, cy, rx, ry, tilt)
        # Painted half of the face in the shard's red.
        paint.pieslice(s([(cx - rx * 0.9, cy - ry * 0.9), (cx + rx * 0.9, cy + ry * 0.9)]), 200, 20, fill=255)
    # A kite shield lying on its face edge, point towards the viewer.
    kite = [(1180, 930), (1290, 910), (1300, 948), (1236, 1000), (1170, 962)]
    body.polygon(s(kite), fill=255)
    rim.line(s(kite + [kite[0]]), fill=255, width=int(4 * SUPER), joint="curve")
    paint.polygon(s([(1190, 932), (1284, 916), (1286, 946), (1236, 986)]), fill=255)

    body_mask = finish_mask(body_img)
    rim_mask = finish_mask(rim_img) * body_mask
    boss_mask = finish_mask(boss_img) * body_mask
    paint_mask = finish_mask(paint_img) * body_mask * (1 - rim_mask)
    wood = fbm(91, 40, 8, octaves=3)
    face = np.stack([22 + wood * 12, 16 + wood * 8, 14 + wood * 6], axis=-1)
    m = body_mask[..., None]
    canvas.rgb = canvas.rgb * (1 - m) + face * m
    dirt = 0.6 + 0.4 * fbm(92, 12, 12, octaves=3)
    canvas.paint(paint_mask * dirt, (66, 15, 13), 0.9)
    canvas.paint(rim_mask, (27, 24, 23))
    canvas.paint(boss_mask, (34, 30, 29))
    # Metal catches the horizon's red along the upper edges only.
    canvas.add(rim_light(rim_mask, 2) * 0.7, (120, 54, 34))
    canvas.add(rim_light(boss_mask, 2) * 0.8, (150, 78, 50))


def map_sheet(width=520, height=360):
    """The war map as it lies flat: parchment with coasts, rivers, keeps and a battle mark."""
    rng = np.random.default_rng(101)
    noise = fbm(102, 60, 60, octaves=5, height=height, width=width)
    paper = np.stack([150 + noise * 60, 118 + noise * 46, 78 + noise * 30], axis=-1)
    # Darker, worn edges.
    yy, xx = np.mgrid[0:height, 0:width]
    edge = np.minimum(np.minimum(xx, width - 1 - xx), np.minimum(yy, height - 1 - yy))
    paper *= (0.55 + 0.45 * smoothstep(0, 40, edge))[..., None]
    sheet = Image.fromarray(np.clip(paper, 0, 255).astype(np.uint8), "RGB")
    draw = ImageDraw.Draw(sheet)
    ink = (52, 34, 24)
    # A coastline: a wandering line down the left third.
    x, pts = 150.0, []
    for y in range(10, height - 10, 6):
        x += (rng.random() - 0.5) * 14
        pts.append((x, y))
    draw.line(pts, fill=ink, width=3, joint="curve")
    # Rivers.
    for start in ((200, 60), (260, 300)):
        x, y = start
        pts = [(x, y)]
        for _ in range(24):
            x += 9 + rng.random() * 6
            y += (rng.random() - 0.5) * 16
            pts.append((x, y))
        draw.line(pts, fill=ink, width=2, joint="curve")
    # Three realm keeps as little towers, and the frontier lines between them.
    keeps = [(250, 110), (420, 90), (360, 270)]
    for kx, ky in keeps:
        draw.rectangle([(kx - 9, ky - 10), (kx + 9, ky + 8)], outline=ink, width=2)
        for k in range(3):
            draw.rectangle([(kx - 9 + k * 7, ky - 15), (kx - 5 + k * 7, ky - 10)], fill=ink)
    for a, b in ((0, 1), (1, 2), (2, 0)):
        (ax, ay), (bx, by) = keeps[a], keeps[b]
        steps = 14
        for k in range(steps):
            if k % 2 == 0:
                draw.line([(ax + (bx - ax) * k / steps, ay + (by - ay) * k / steps),
                           (ax + (bx - ax) * (k + 1) / steps, ay + (by - ay) * (k + 1) / steps)],
                          fill=ink, width=2)
    # The battle: a red cross where the lines meet, ringed.
    mx, my = 345, 160
    red = (150, 26, 20)
    draw.line([(mx - 14, my - 14), (mx + 14, my + 14)], fill=red, width=5)
    draw.line([(mx - 14, my + 14), (mx + 14, my - 14)], fill=red, width=5)
    draw.ellipse([(mx - 24, my - 24), (mx + 24, my + 24)], outline=red, width=3)
    # A compass rose in the corner.
    cx, cy = 470, 310
    draw.polygon([(cx, cy - 28), (cx + 6, cy), (cx, cy + 28), (cx - 6, cy)], outline=ink, fill=(110, 80, 52))
    draw.polygon([(cx - 28, cy), (cx, cy - 6), (cx + 28, cy), (cx, cy + 6)], outline=ink)
    # Fold creases.
    for fx in (width // 3, 2 * width // 3):
        draw.line([(fx, 0), (fx, height)], fill=(96, 74, 50), width=2)
    draw.line([(0, height // 2), (width, height // 2)], fill=(96, 74, 50), width=2)
    return sheet


def perspective_coefficients(target, source):
    """Coefficients for PIL's perspective transform mapping target corners to source corners."""
    rows = []
    for (x, y), (u, v) in zip(target, source):
        rows.append([x, y, 1, 0, 0, 0, -u * x, -u * y])
        rows.append([0, 0, 0, x, y, 1, -v * x, -v * y])
    a = np.array(rows, dtype=float)
    b = np.array(source, dtype=float).reshape(8)
    return np.linalg.solve(a, b).tolist()


def draw_map(canvas):
    sheet = map_sheet()
    w, h = sheet.size
    corners = [(470, 880), (790, 862), (850, 1000), (430, 1030)]
    big = [(x * SUPER, y * SUPER) for x, y in corners]
    coeffs = perspective_coefficients(big, [(0, 0), (w, 0), (w, h), (0, h)])
    size = (WIDTH * SUPER, HEIGHT * SUPER)
    warped = sheet.transform(size, Image.PERSPECTIVE, coeffs, Image.BICUBIC)
    mask_img = Image.new("L", sheet.size, 255).transform(size, Image.PERSPECTIVE, coeffs, Image.BICUBIC)
    warped = np.asarray(warped.resize((WIDTH, HEIGHT), Image.LANCZOS), dtype=float)
    mask = np.asarray(mask_img.resize((WIDTH, HEIGHT), Image.LANCZOS), dtype=float) / 255.0
    # Dusk light: dim, and warmed by the red horizon.
    lit = warped * np.array([0.36, 0.25, 0.22]) * (0.7 + 0.3 * fbm(103, 30, 30, octaves=3))[..., None]
    m = mask[..., None]
    canvas.rgb = canvas.rgb * (1 - m) + lit * m
    # A dagger pinning the map to the ground: blade, cross-guard, grip and pommel.
    image, draw = new_mask()
    draw.polygon(s([(706, 896), (712, 892), (748, 942), (744, 946)]), fill=255)
    beam(draw, (694, 906), (722, 884), 4)
    beam(draw, (690, 882), (708, 894), 5)
    draw.ellipse(s([(684, 876), (693, 885)]), fill=255)
    dagger = finish_mask(image)
    canvas.paint(dagger, (30, 26, 26))
    canvas.add(rim_light(dagger, 1) * 0.9, (170, 96, 64))


# ---------------------------------------------------------------------------------------------
# Finish: embers, mist, colour, vignette, grain

def draw_embers(canvas):
    rng = np.random.default_rng(121)
    image, draw = new_mask()
    for _ in range(70):
        x = rng.random() * WIDTH
        y = HORIZON - 320 + rng.random() * 660
        r = 0.6 + rng.random() ** 3 * 1.8
        draw.ellipse(s([(x - r, y - r), (x + r, y + r)]), fill=int(120 + rng.random() * 135))
    embers = finish_mask(image)
    glow = np.asarray(Image.fromarray((embers * 255).astype(np.uint8)).filter(ImageFilter.GaussianBlur(3)),
                      dtype=float) / 255.0
    canvas.add(embers, (230, 110, 50))
    canvas.add(glow * 1.5, (120, 36, 16))


def finish(canvas):
    # Pull towards near-black greys and dark reds.
    rgb = canvas.rgb
    luma = rgb @ np.array([0.299, 0.587, 0.114])
    rgb = rgb * 0.88 + luma[..., None] * np.array([0.12, 0.1, 0.1])
    # Vignette.
    ny = (canvas.rows - HEIGHT * 0.52) / (HEIGHT * 0.62)
    nx = (canvas.cols - WIDTH * 0.55) / (WIDTH * 0.62)
    vignette = np.clip(1.0 - (nx ** 2 + ny ** 2) * 0.55, 0.25, 1.0)
    rgb = rgb * vignette[..., None]
    # Fine film grain.
    grain = np.random.default_rng(141).normal(0.0, 1.6, (HEIGHT, WIDTH, 1))
    rgb = rgb + grain
    return np.clip(np.round(rgb), 0, 255).astype(np.uint8)


def battlefield():
    canvas = Canvas()
    draw_sky(canvas)
    draw_birds(canvas)
    draw_castles(canvas)
    draw_field(canvas)
    draw_trebuchet(canvas)
    draw_spears(canvas)
    draw_arrows(canvas)
    draw_shields(canvas)
    draw_map(canvas)
    draw_foreground(canvas)
    draw_embers(canvas)
    return Image.fromarray(finish(canvas), "RGB")


# ---------------------------------------------------------------------------------------------
# The crest icon

def crest(size):
    """The shield crest at one size, drawn at 8x and scaled down."""
    k = 8
    n = size * k
    pad = n * 0.04

    def shield_points(inset):
        w = n - 2 * (pad + inset)
        x0 = pad + inset
        y0 = pad + inset
        top = y0 + w * 0.02
        pts = [(x0 + w * 0.5, top), (x0 + w * 0.94, top + w * 0.13), (x0 + w * 0.86, top + w * 0.68),
               (x0 + w * 0.5, top + w * 0.96), (x0 + w * 0.14, top + w * 0.68), (x0 + w * 0.06, top + w * 0.13)]
        return pts

    rim_width = n * (0.085 if size > 32 else 0.11)
    outer = Image.new("L", (n, n), 0)
    ImageDraw.Draw(outer).polygon(shield_points(0), fill=255)
    inner = Image.new("L", (n, n), 0)
    ImageDraw.Draw(inner).polygon(shield_points(rim_width), fill=255)

    yy, xx = np.mgrid[0:n, 0:n] / n
    # Field: deep red, lit from above.
    light = np.exp(-(((xx - 0.5) / 0.32) ** 2 + ((yy - 0.3) / 0.26) ** 2))
    field = np.stack([
        96 * (1 - yy) + 30 * yy + 70 * light,
        24 * (1 - yy) + 8 * yy + 26 * light,
        20 * (1 - yy) + 7 * yy + 14 * light,
    ], axis=-1)
    # Gold: a vertical sheen from bright to deep.
    sheen = 0.5 + 0.5 * np.cos((yy * 1.6 + xx * 0.6) * math.pi)
    gold = np.stack([170 + 85 * sheen, 120 + 95 * sheen, 50 + 80 * sheen], axis=-1)

    # The Q: a thick ring and a tail sweeping down to the right.
    q = Image.new("L", (n, n), 0)
    qd = ImageDraw.Draw(q)
    cx, cy = n * 0.5, n * 0.46
    rx, ry = n * 0.205, n * 0.235
    stroke = n * (0.075 if size > 32 else 0.1)
    qd.ellipse([(cx - rx, cy - ry), (cx + rx, cy + ry)], fill=255)
    qd.ellipse([(cx - rx + stroke, cy - ry + stroke * 0.9), (cx + rx - stroke, cy + ry - stroke * 0.9)], fill=0)
    tail = [(cx + rx * 0.05, cy + ry * 0.45), (cx + rx * 0.45, cy + ry * 0.3),
            (cx + rx * 1.25, cy + ry * 1.25), (cx + rx * 0.8, cy + ry * 1.35)]
    qd.polygon(tail, fill=255)

    outer_a = np.asarray(outer, dtype=float) / 255
    inner_a = np.asarray(inner, dtype=float) / 255
    q_a = np.asarray(q, dtype=float) / 255 * inner_a
    rgb = field * inner_a[..., None] + gold * (outer_a - inner_a)[..., None] * 0.92
    rgb = rgb * (1 - q_a[..., None]) + gold * q_a[..., None]
    # A dark line between rim and field keeps the two apart at small sizes.
    edge = np.clip(inner_a - np.asarray(inner.filter(ImageFilter.MinFilter(max(3, k // 2 * 2 + 1))), dtype=float) / 255, 0, 1)
    rgb = rgb * (1 - 0.6 * edge[..., None])
    rgba = np.dstack([np.clip(rgb, 0, 255), outer_a * 255]).astype(np.uint8)
    big = Image.fromarray(rgba, "RGBA")
    # Scale colour weighted by coverage so the transparent ground does not darken the edge.
    premultiplied = Image.fromarray(np.dstack([np.clip(rgb * outer_a[..., None], 0, 255), outer_a * 255]).astype(np.uint8), "RGBA")
    small = np.asarray(premultiplied.resize((size, size), Image.LANCZOS), dtype=float)
    alpha = small[..., 3:4]
    color = np.where(alpha > 0, small[..., :3] * 255 / np.maximum(alpha, 1), 0)
    del big
    return Image.fromarray(np.dstack([np.clip(color, 0, 255), alpha]).astype(np.uint8), "RGBA")


def png_bytes(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG", optimize=True)
    return buffer.getvalue()


def icon_file(sizes=(16, 32, 48, 256)):
    """A Windows icon file whose images are all 32-bit RGBA PNGs, each drawn at its own size."""
    crests = [crest(size) for size in sizes]
    buffer = io.BytesIO()
    crests[-1].save(buffer, "ICO", sizes=[(size, size) for size in sizes], append_images=crests[:-1])
    return buffer.getvalue()


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "frontend" / "assets"
    out.mkdir(parents=True, exist_ok=True)
    background = battlefield()
    (out / "quorvin-battlefield-bg.png").write_bytes(png_bytes(background))
    (out / "quorvin.ico").write_bytes(icon_file())


if __name__ == "__main__":
    main()
