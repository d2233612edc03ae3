#!/usr/bin/python3
"""Draws every picture of the demo game with Pillow.

    pictures.py OUT

writes OUT/tn_gra/*.png (packed into the picture archive), OUT/tn_pg/*.png
(the PNG picture folder) and OUT/tn_jpg/*.JPG (picture sequences), and the
frames of the movie to OUT/movie/*.png. Every random choice comes from a
seeded generator and PNG files carry no dates, so each run writes the same
bytes.
"""
import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter, ImageFont

# The demo is designed on an 800 x 600 grid and drawn for its 1024 x 768
# screen: every design coordinate, size, line width and font size times K.
# demo/config.txt and the scripts give the same places in screen pixels
# (px(v), round(v * K)).
DW, DH = 800, 600
W, H = 1024, 768
K = W / DW
FONT_GOTHIC = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf"
FONT_MINCHO = "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf"
FONT_GOTHIC_P = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"

PAPER = (242, 232, 212)
INK = (28, 26, 34)


def save_png(img, path):
    # No text chunks, no time chunk: the bytes depend on the pixels alone.
    img.save(path, "PNG", optimize=False, compress_level=6)


def save_jpg(img, path):
    img.convert("RGB").save(path, "JPEG", quality=85, optimize=False, progressive=False)


def lerp(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def vertical_gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGB", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=lerp(top, bottom, y / max(1, h - 1)))
    return img


def font(path, size):
    return ImageFont.truetype(path, size)


def px(v):
    """A design length in screen pixels."""
    return int(round(v * K))


def smooth(img, factor=2, scale=K):
    """Drawn at factor times the design size, scaled down to the screen's
    size (scale 1: to the design size): softer edges."""
    return img.resize((int(round(img.width / factor * scale)), int(round(img.height / factor * scale))),
                      Image.LANCZOS)


_scaled_fonts = {}


def scaled_font(f):
    key = (f.path, f.size)
    if key not in _scaled_fonts:
        _scaled_fonts[key] = ImageFont.truetype(f.path, px(f.size))
    return _scaled_fonts[key]


class Grid:
    """ImageDraw on design coordinates: every position, line width, radius
    and font size is scaled by K; textbbox answers in design units."""

    def __init__(self, img):
        self.d = ImageDraw.Draw(img)

    @staticmethod
    def _xy(xy):
        if len(xy) and isinstance(xy[0], (tuple, list)):
            return [(px(x), px(y)) for x, y in xy]
        return [px(v) for v in xy]

    @staticmethod
    def _kw(kw):
        kw = dict(kw)
        if "width" in kw:
            kw["width"] = max(1, px(kw["width"]))
        if "radius" in kw:
            kw["radius"] = px(kw["radius"])
        if "font" in kw:
            kw["font"] = scaled_font(kw["font"])
        return kw

    def __getattr__(self, name):
        if name not in ("rectangle", "rounded_rectangle", "ellipse", "line", "polygon", "arc", "chord", "point"):
            raise AttributeError(name)
        method = getattr(self.d, name)
        return lambda xy, *args, **kw: method(self._xy(xy), *args, **self._kw(kw))

    def text(self, xy, text, **kw):
        self.d.text(tuple(self._xy(xy)), text, **self._kw(kw))

    def textbbox(self, xy, text, **kw):
        return tuple(v / K for v in self.d.textbbox(tuple(self._xy(xy)), text, **self._kw(kw)))


def design_canvas(mode, size, colour=0):
    """A picture of design size `size` at the screen's scale, with its Grid."""
    img = Image.new(mode, (px(size[0]), px(size[1])), colour)
    return img, Grid(img)


# ---------------------------------------------------------------- backgrounds

def study_day():
    s = 2
    img = vertical_gradient((DW * s, DH * s), (226, 210, 180), (204, 184, 150))
    d = ImageDraw.Draw(img)
    # Floor boards.
    d.rectangle([0, 420 * s, DW * s, DH * s], fill=(150, 108, 70))
    for i in range(0, DW * s, 90 * s):
        d.line([(i, 420 * s), (i - 60 * s, DH * s)], fill=(128, 90, 58), width=3 * s)
    # Window with a day sky.
    d.rectangle([470 * s, 70 * s, 730 * s, 310 * s], fill=(96, 64, 40))
    sky = vertical_gradient((240 * s, 220 * s), (130, 182, 232), (200, 226, 246))
    img.paste(sky, (480 * s, 80 * s))
    d.ellipse([520 * s, 130 * s, 620 * s, 170 * s], fill=(250, 250, 252))
    d.ellipse([570 * s, 115 * s, 660 * s, 165 * s], fill=(250, 250, 252))
    d.line([(600 * s, 80 * s), (600 * s, 300 * s)], fill=(96, 64, 40), width=8 * s)
    d.line([(480 * s, 190 * s), (720 * s, 190 * s)], fill=(96, 64, 40), width=8 * s)
    # Hanging scroll with a single brush circle.
    d.rectangle([110 * s, 50 * s, 250 * s, 330 * s], fill=(236, 228, 210), outline=(120, 84, 52), width=4 * s)
    d.rectangle([100 * s, 44 * s, 260 * s, 56 * s], fill=(90, 60, 36))
    d.arc([135 * s, 120 * s, 225 * s, 210 * s], 20, 340, fill=INK, width=9 * s)
    # Low desk with paper and an inkstone.
    d.rectangle([250 * s, 440 * s, 650 * s, 470 * s], fill=(92, 56, 34))
    d.rectangle([280 * s, 470 * s, 300 * s, 540 * s], fill=(80, 48, 28))
    d.rectangle([600 * s, 470 * s, 620 * s, 540 * s], fill=(80, 48, 28))
    d.polygon([(300 * s, 438 * s), (480 * s, 438 * s), (470 * s, 428 * s), (310 * s, 428 * s)], fill=(250, 248, 240))
    d.rounded_rectangle([520 * s, 420 * s, 600 * s, 440 * s], radius=6 * s, fill=(40, 40, 46))
    return smooth(img, s)


def study_night_part():
    """The night part of the study set: a dark veil with the window at night."""
    part = Image.new("RGBA", (DW, DH), (10, 14, 40, 120))
    sky = vertical_gradient((240, 220), (12, 16, 48), (36, 40, 86)).convert("RGBA")
    d = ImageDraw.Draw(sky)
    rng = random.Random(7)
    for _ in range(40):
        x, y = rng.randrange(240), rng.randrange(220)
        d.point((x, y), fill=(255, 255, 230, 255))
    d.ellipse([150, 30, 190, 70], fill=(250, 240, 200, 255))
    d.ellipse([162, 26, 200, 64], fill=(12, 16, 48, 255))
    part.paste(sky, (480, 80))
    d = ImageDraw.Draw(part)
    d.line([(600, 80), (600, 300)], fill=(60, 40, 28, 255), width=8)
    d.line([(480, 190), (720, 190)], fill=(60, 40, 28, 255), width=8)
    return part.resize((W, H), Image.LANCZOS)


def garden():
    s = 2
    img = vertical_gradient((DW * s, DH * s), (164, 206, 236), (226, 236, 230))
    d = ImageDraw.Draw(img)
    # Distant hills.
    d.ellipse([-200 * s, 250 * s, 500 * s, 600 * s], fill=(120, 160, 120))
    d.ellipse([300 * s, 260 * s, 1100 * s, 640 * s], fill=(104, 146, 110))
    # Grass and a pond.
    d.rectangle([0, 380 * s, DW * s, DH * s], fill=(96, 150, 84))
    d.ellipse([380 * s, 430 * s, 760 * s, 560 * s], fill=(70, 120, 160))
    d.ellipse([420 * s, 450 * s, 700 * s, 530 * s], fill=(96, 146, 186))
    # Stone lantern.
    d.rectangle([150 * s, 300 * s, 190 * s, 470 * s], fill=(150, 150, 140))
    d.polygon([(110 * s, 300 * s), (230 * s, 300 * s), (170 * s, 250 * s)], fill=(130, 130, 124))
    d.rectangle([135 * s, 320 * s, 205 * s, 370 * s], fill=(170, 170, 160))
    d.rectangle([155 * s, 332 * s, 185 * s, 358 * s], fill=(255, 214, 120))
    # A maple tree.
    d.rectangle([620 * s, 180 * s, 650 * s, 400 * s], fill=(96, 64, 44))
    rng = random.Random(11)
    for _ in range(60):
        cx, cy = 635 + rng.randint(-110, 110), 170 + rng.randint(-80, 60)
        r = rng.randint(18, 36)
        tone = rng.choice([(200, 70, 50), (220, 100, 60), (180, 50, 40), (230, 140, 70)])
        d.ellipse([(cx - r) * s, (cy - r) * s, (cx + r) * s, (cy + r) * s], fill=tone)
    return smooth(img, s)


def sky_large():
    """The wide night sky viewed through the zoom and pan (twice the game size)."""
    w, h = W * 2, H * 2
    img = vertical_gradient((w, h), (6, 8, 28), (30, 34, 78))
    d = ImageDraw.Draw(img)
    rng = random.Random(23)
    # A band of faint light across the sky.
    band = Image.new("L", (w, h), 0)
    bd = ImageDraw.Draw(band)
    for i in range(0, w, 4):
        y = int(h * 0.55 - i * 0.35)
        bd.ellipse([i - 90, y - 70, i + 90, y + 70], fill=40)
    band = band.filter(ImageFilter.GaussianBlur(30))
    img.paste((120, 120, 170), (0, 0), band)
    for _ in range(900):
        x, y = rng.randrange(w), rng.randrange(h)
        b = rng.randint(120, 255)
        d.point((x, y), fill=(b, b, min(255, b + 20)))
    for _ in range(60):
        x, y = rng.randrange(w), rng.randrange(h)
        d.ellipse([x - 2, y - 2, x + 2, y + 2], fill=(255, 250, 220))
    # The "inkstone" constellation the heroine points at, near (1200, 300).
    stars = [(px(x), px(y)) for x, y in [(1120, 260), (1180, 230), (1250, 250), (1290, 320), (1220, 360),
                                         (1150, 330)]]
    d.line(stars + [stars[0]], fill=(120, 140, 200), width=2)
    for x, y in stars:
        d.ellipse([x - 6, y - 6, x + 6, y + 6], fill=(255, 244, 200))
    return img


# The title's menu: the brush circle with the game's name starts the story;
# the other items sit in a row along the bottom. demo/scripts/_map.s lists
# the same rectangles as the click map TITLEMENU.
TITLE_START_BOX = (230, 90, 570, 430)
TITLE_MENU = [
    ("つづきから", (40, 500, 190, 550)),
    ("ギャラリー", (230, 500, 380, 550)),
    ("シナリオツリー", (420, 500, 590, 550)),
    ("おわる", (630, 500, 760, 550)),
]


def title(hover):
    """The title; the hover picture lights every menu item."""
    s = 2
    img = Image.new("RGB", (DW * s, DH * s), PAPER)
    d = ImageDraw.Draw(img)
    rng = random.Random(3)
    if hover:
        x0, y0, x1, y1 = (v * s for v in TITLE_START_BOX)
        d.ellipse([x0, y0, x1, y1], fill=(250, 222, 170))
    # An unclosed brush circle, drawn as many overlapping dabs.
    cx, cy, r = 400 * s, 260 * s, 170 * s
    for i in range(330):
        a = math.radians(i * 1.0 - 80)
        width = (26 - abs(i - 160) / 12) * s
        x, y = cx + r * math.cos(a), cy + r * math.sin(a)
        jitter = rng.uniform(-2, 2) * s
        d.ellipse([x - width + jitter, y - width, x + width + jitter, y + width], fill=INK)
    f = font(FONT_MINCHO, 56 * s)
    d.text((400 * s, 240 * s), "インクの庭", font=f, fill=(150, 40, 36), anchor="mm")
    f2 = font(FONT_GOTHIC, 26 * s)
    d.text((400 * s, 310 * s), "はじめから", font=f2, fill=(190, 70, 50) if hover else INK, anchor="mm")
    f3 = font(FONT_GOTHIC, 16 * s)
    d.text((400 * s, 478 * s), "綴りのデモ", font=f3, fill=(110, 104, 96), anchor="mm")
    for label, box in TITLE_MENU:
        x0, y0, x1, y1 = (v * s for v in box)
        if hover:
            d.rounded_rectangle([x0, y0, x1, y1], radius=12 * s, fill=(250, 222, 170), outline=(190, 70, 50), width=2 * s)
        d.text(((x0 + x1) // 2, (y0 + y1) // 2), label, font=f2 if len(label) < 6 else font(FONT_GOTHIC, 22 * s),
               fill=(190, 70, 50) if hover else INK, anchor="mm")
    return smooth(img, s)


def logo():
    img = Image.new("RGB", (W, H), (24, 22, 30))
    d = Grid(img)
    d.text((400, 280), "綴", font=font(FONT_MINCHO, 160), fill=PAPER, anchor="mm")
    # The proportional face: the fixed-pitch one spaces "ri" apart.
    d.text((400, 420), "Tsuzuri", font=font(FONT_GOTHIC_P, 36), fill=(200, 190, 170), anchor="mm")
    return img


def map_sky(hover):
    """The click map: three constellations; the hover picture lights them."""
    img = vertical_gradient((W, H), (8, 10, 34), (34, 38, 86))
    d = Grid(img)
    rng = random.Random(31)
    for _ in range(300):
        x, y = rng.randrange(DW), rng.randrange(DH)
        b = rng.randint(100, 220)
        d.point((x, y), fill=(b, b, b + 20 if b < 235 else 255))
    groups = [
        ("筆", [(120, 140), (170, 110), (230, 130), (250, 200), (190, 240)], (110, 90, 290, 270)),
        ("硯", [(360, 320), (420, 290), (470, 330), (440, 390), (380, 380)], (340, 270, 500, 420)),
        ("紙", [(560, 130), (640, 120), (680, 190), (610, 230), (570, 190)], (540, 100, 700, 250)),
    ]
    for label, stars, box in groups:
        if hover:
            d.rounded_rectangle(box, radius=18, outline=(255, 214, 120), width=3, fill=(40, 44, 100))
        d.line(stars + [stars[0]], fill=(255, 214, 120) if hover else (90, 100, 150), width=3 if hover else 1)
        for x, y in stars:
            r = 6 if hover else 4
            d.ellipse([x - r, y - r, x + r, y + r], fill=(255, 246, 210))
        d.text(((box[0] + box[2]) // 2, box[3] - 14), label, font=font(FONT_GOTHIC, 22),
               fill=(255, 230, 160) if hover else (150, 160, 200), anchor="mm")
    return img


def rule_swirl():
    """A rule mask: a spiral of grey levels for the mask fades."""
    # Worked out at half size and scaled up: quicker, and the levels are
    # smooth anyway.
    w, h = W // 2, H // 2
    img = Image.new("L", (w, h))
    px = img.load()
    cx, cy = w / 2, h / 2
    maxr = math.hypot(cx, cy)
    for y in range(h):
        for x in range(w):
            dx, dy = x - cx, y - cy
            a = (math.atan2(dy, dx) / (2 * math.pi)) % 1.0
            r = math.hypot(dx, dy) / maxr
            px[x, y] = int(((a * 0.35 + r * 0.65) % 1.0) * 255)
    return img.resize((W, H), Image.BILINEAR)


# ------------------------------------------------------------------- sprites

def shiori_body(pose):
    """Shiori, a calligraphy student: 320 x 520, standing."""
    s = 2
    img = Image.new("RGBA", (320 * s, 520 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    # Hair behind.
    d.ellipse([95 * s, 30 * s, 225 * s, 190 * s], fill=(40, 30, 36))
    d.rectangle([100 * s, 110 * s, 220 * s, 230 * s], fill=(40, 30, 36))
    # Kimono-like robe.
    d.polygon([(90 * s, 210 * s), (230 * s, 210 * s), (270 * s, 520 * s), (50 * s, 520 * s)], fill=(70, 96, 150))
    d.polygon([(160 * s, 210 * s), (120 * s, 330 * s), (200 * s, 330 * s)], fill=(236, 228, 214))
    d.rectangle([92 * s, 320 * s, 228 * s, 350 * s], fill=(180, 60, 56))
    # Neck and head.
    d.rectangle([145 * s, 170 * s, 175 * s, 215 * s], fill=(246, 214, 190))
    d.ellipse([110 * s, 60 * s, 210 * s, 185 * s], fill=(248, 220, 198))
    # Fringe.
    d.chord([104 * s, 44 * s, 216 * s, 140 * s], 180, 360, fill=(40, 30, 36))
    if pose == "A":
        # Arms at her sides.
        d.polygon([(90 * s, 215 * s), (60 * s, 360 * s), (84 * s, 366 * s), (110 * s, 240 * s)], fill=(62, 86, 138))
        d.polygon([(230 * s, 215 * s), (260 * s, 360 * s), (236 * s, 366 * s), (210 * s, 240 * s)], fill=(62, 86, 138))
    else:
        # Right arm raised, holding a brush.
        d.polygon([(90 * s, 215 * s), (60 * s, 360 * s), (84 * s, 366 * s), (110 * s, 240 * s)], fill=(62, 86, 138))
        d.polygon([(222 * s, 220 * s), (290 * s, 150 * s), (304 * s, 168 * s), (236 * s, 250 * s)], fill=(62, 86, 138))
        d.line([(296 * s, 160 * s), (312 * s, 60 * s)], fill=(140, 96, 50), width=6 * s)
        d.polygon([(308 * s, 60 * s), (318 * s, 60 * s), (314 * s, 36 * s)], fill=INK)
    return smooth(img, s)


def shiori_face(kind):
    """A face part, 100 x 80, laid over the head at (110, 95) of the body."""
    s = 4
    img = Image.new("RGBA", (100 * s, 80 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    skin = (248, 220, 198, 255)
    d.rectangle([0, 0, 100 * s, 80 * s], fill=(0, 0, 0, 0))
    d.ellipse([4 * s, -10 * s, 96 * s, 78 * s], fill=skin)
    eye = (40, 30, 36, 255)
    if kind == "SMILE":
        d.arc([22 * s, 22 * s, 42 * s, 38 * s], 200, 340, fill=eye, width=3 * s)
        d.arc([58 * s, 22 * s, 78 * s, 38 * s], 200, 340, fill=eye, width=3 * s)
        d.arc([38 * s, 40 * s, 62 * s, 60 * s], 20, 160, fill=(190, 70, 70, 255), width=3 * s)
    elif kind == "CALM":
        d.line([(24 * s, 30 * s), (40 * s, 30 * s)], fill=eye, width=3 * s)
        d.line([(60 * s, 30 * s), (76 * s, 30 * s)], fill=eye, width=3 * s)
        d.line([(44 * s, 52 * s), (56 * s, 52 * s)], fill=(190, 70, 70, 255), width=2 * s)
    else:  # SURPRISED
        d.ellipse([24 * s, 20 * s, 38 * s, 38 * s], fill=eye)
        d.ellipse([62 * s, 20 * s, 76 * s, 38 * s], fill=eye)
        d.ellipse([44 * s, 46 * s, 56 * s, 60 * s], fill=(190, 70, 70, 255))
    # Blush.
    d.ellipse([12 * s, 40 * s, 26 * s, 48 * s], fill=(240, 170, 170, 255))
    d.ellipse([74 * s, 40 * s, 88 * s, 48 * s], fill=(240, 170, 170, 255))
    return smooth(img, s)


def sumi_body():
    """Sumimaru, a small ink spirit: a round blot with a tail, 220 x 400. He
    floats: the blot fills the top 220 rows and a fading wisp of ink the rest,
    so that, standing on the screen's bottom edge as every sprite does, his
    eyes stay clear of the message window."""
    s = 2
    img = Image.new("RGBA", (220 * s, 400 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for y in range(190 * s, 400 * s):
        t = (y - 190 * s) / (210 * s)
        half = int((34 - 26 * t) * s)
        x = int((110 + 10 * math.sin(t * 6)) * s)
        d.line([(x - half, y), (x + half, y)], fill=INK + (int(230 * (1 - t)),))
    rng = random.Random(5)
    d.ellipse([30 * s, 50 * s, 190 * s, 200 * s], fill=INK + (255,))
    for _ in range(9):
        a = rng.uniform(0, 2 * math.pi)
        r = rng.uniform(8, 18)
        x, y = 110 + math.cos(a) * 80, 125 + math.sin(a) * 72
        d.ellipse([(x - r) * s, (y - r) * s, (x + r) * s, (y + r) * s], fill=INK + (255,))
    d.polygon([(150 * s, 60 * s), (200 * s, 10 * s), (178 * s, 70 * s)], fill=INK + (255,))
    return smooth(img, s)


def sumi_face(kind):
    """Sumimaru's eyes and mouth, 120 x 60, over the blot at (50, 90)."""
    s = 4
    img = Image.new("RGBA", (120 * s, 60 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    white = (250, 250, 246, 255)
    if kind == "NORMAL":
        d.ellipse([20 * s, 8 * s, 48 * s, 40 * s], fill=white)
        d.ellipse([72 * s, 8 * s, 100 * s, 40 * s], fill=white)
        d.ellipse([30 * s, 18 * s, 42 * s, 34 * s], fill=INK + (255,))
        d.ellipse([82 * s, 18 * s, 94 * s, 34 * s], fill=INK + (255,))
    else:  # HAPPY
        d.arc([20 * s, 12 * s, 48 * s, 40 * s], 200, 340, fill=white, width=4 * s)
        d.arc([72 * s, 12 * s, 100 * s, 40 * s], 200, 340, fill=white, width=4 * s)
        d.arc([48 * s, 30 * s, 72 * s, 54 * s], 20, 160, fill=white, width=3 * s)
    return smooth(img, s)


def face_portrait(kind):
    """The face window's portrait of Shiori, 160 x 160."""
    s = 2
    img = Image.new("RGBA", (160 * s, 160 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, 159 * s, 159 * s], radius=16 * s, fill=(236, 226, 206, 255),
                        outline=(120, 84, 52, 255), width=3 * s)
    d.ellipse([30 * s, 14 * s, 130 * s, 150 * s], fill=(40, 30, 36, 255))
    d.ellipse([42 * s, 34 * s, 118 * s, 136 * s], fill=(248, 220, 198, 255))
    d.chord([36 * s, 20 * s, 124 * s, 96 * s], 180, 360, fill=(40, 30, 36, 255))
    eye = (40, 30, 36, 255)
    if kind == "SMILE":
        d.arc([54 * s, 70 * s, 72 * s, 86 * s], 200, 340, fill=eye, width=3 * s)
        d.arc([88 * s, 70 * s, 106 * s, 86 * s], 200, 340, fill=eye, width=3 * s)
        d.arc([68 * s, 92 * s, 92 * s, 114 * s], 20, 160, fill=(190, 70, 70, 255), width=3 * s)
    else:
        d.line([(54 * s, 80 * s), (72 * s, 80 * s)], fill=eye, width=3 * s)
        d.line([(88 * s, 80 * s), (106 * s, 80 * s)], fill=eye, width=3 * s)
        d.line([(74 * s, 106 * s), (86 * s, 106 * s)], fill=(190, 70, 70, 255), width=2 * s)
    return smooth(img, s)


def lantern():
    """A paper lantern, the picture object, 80 x 120."""
    s = 2
    img = Image.new("RGBA", (80 * s, 120 * s), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.line([(40 * s, 0), (40 * s, 14 * s)], fill=(60, 40, 30, 255), width=2 * s)
    d.rectangle([24 * s, 12 * s, 56 * s, 20 * s], fill=(60, 40, 30, 255))
    d.ellipse([6 * s, 18 * s, 74 * s, 108 * s], fill=(250, 196, 110, 255))
    for y in range(30, 100, 12):
        d.arc([6 * s, (y - 20) * s, 74 * s, (y + 20) * s], 10, 170, fill=(200, 130, 60, 255), width=s)
    d.rectangle([24 * s, 104 * s, 56 * s, 112 * s], fill=(60, 40, 30, 255))
    return smooth(img, s)


# ------------------------------------------------------------ manga symbols

def sweat(frame):
    """A sweat drop sliding down, frames 1 to 3, 40 x 64."""
    img, d = design_canvas("RGBA", (40, 64), (0, 0, 0, 0))
    y = 4 + frame * 8
    d.polygon([(20, y), (8, y + 26), (32, y + 26)], fill=(150, 200, 250, 255))
    d.ellipse([8, y + 14, 32, y + 38], fill=(150, 200, 250, 255))
    d.ellipse([14, y + 20, 20, y + 28], fill=(240, 250, 255, 255))
    return img


def sparkle(frame):
    """A four-pointed twinkle, frames 1 to 4, 64 x 64."""
    img, d = design_canvas("RGBA", (64, 64), (0, 0, 0, 0))
    r = [10, 20, 30, 18][frame - 1]
    c = 32
    d.polygon([(c, c - r), (c + r // 5, c - r // 5), (c + r, c), (c + r // 5, c + r // 5),
               (c, c + r), (c - r // 5, c + r // 5), (c - r, c), (c - r // 5, c - r // 5)],
              fill=(255, 236, 140, 255))
    d.ellipse([c - 4, c - 4, c + 4, c + 4], fill=(255, 255, 255, 255))
    return img


# --------------------------------------------------------- picture sequences

def rain_frames(base):
    """Rain over the garden, eight frames that loop."""
    frames = []
    rng = random.Random(41)
    drops = [(rng.randrange(W), rng.randrange(H), rng.randint(14, 28)) for _ in range(220)]
    for k in range(8):
        img = base.copy()
        veil = Image.new("RGB", (W, H), (70, 80, 100))
        img = Image.blend(img, veil, 0.35)
        d = ImageDraw.Draw(img)
        for x, y, length in drops:
            yy = (y + k * (H // 8)) % H
            xx = (x - k * 12) % W
            d.line([(xx, yy), (xx - 4, yy + length)], fill=(200, 210, 230), width=1)
        frames.append(img)
    return frames


def ink_drop_frames(count, size):
    """A drop of ink falling into water and spreading: the movie's frames."""
    w, h = size
    rng = random.Random(59)
    curls = [(rng.uniform(0, 2 * math.pi), rng.uniform(0.6, 1.0)) for _ in range(14)]
    frames = []
    for k in range(count):
        t = k / (count - 1)
        img = vertical_gradient((w, h), (214, 226, 232), (180, 200, 214))
        d = ImageDraw.Draw(img)
        if t < 0.3:
            y = int(-20 + (h / 2 + 20) * (t / 0.3))
            d.ellipse([w // 2 - 8, y - 12, w // 2 + 8, y + 12], fill=INK)
        else:
            u = (t - 0.3) / 0.7
            for a, reach in curls:
                for step in range(12):
                    rr = u * reach * (w * 0.4) * (step + 1) / 12
                    aa = a + step * 0.18 * u
                    x = w / 2 + math.cos(aa) * rr
                    y = h / 2 + math.sin(aa) * rr * 0.7
                    r = max(2, 14 * (1 - step / 12) * (1 - u * 0.5))
                    shade = int(28 + 150 * u * step / 12)
                    d.ellipse([x - r, y - r, x + r, y + r], fill=(shade, shade, shade + 10))
            d.ellipse([w / 2 - 14 + 6 * u, h / 2 - 10, w / 2 + 14 - 6 * u, h / 2 + 10], fill=INK)
        frames.append(img)
    return frames


# ------------------------------------------------------------- interface parts
# Design sizes (demo/config.txt holds them times K): the window 780 x 160, the name plate 180 x 40,
# the click-wait strip four 24 x 24 frames, option frames 480 x 44, quick
# buttons 56 x 20.

PANEL = (24, 22, 40)
TRIM = (196, 170, 120)


def text_window():
    w, h, f = 780, 160, 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=14 * f, fill=PANEL + (230,))
    d.rounded_rectangle([4 * f, 4 * f, (w - 4) * f - 1, (h - 4) * f - 1], radius=11 * f,
                        outline=TRIM + (230,), width=2 * f)
    # A faint brush stroke along the top edge.
    for x in range(16 * f, (w - 16) * f, 2):
        t = x / (w * f)
        d.line([(x, 10 * f), (x, 10 * f + int(2 * f * (1 + math.sin(t * 9))))], fill=TRIM + (90,))
    return smooth(img, f)


def name_plate():
    w, h, f = 180, 40, 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=10 * f, fill=(92, 52, 60, 245))
    d.rounded_rectangle([3 * f, 3 * f, (w - 3) * f - 1, (h - 3) * f - 1], radius=8 * f,
                        outline=TRIM + (255,), width=2 * f)
    return smooth(img, f)


def click_wait_strip():
    """Four frames of an ink drop that swells and settles."""
    size, f = 24, 4
    cell = px(size)
    img = Image.new("RGBA", (cell * 4, cell), (0, 0, 0, 0))
    for n, r in enumerate((5, 7, 9, 7)):
        frame = Image.new("RGBA", (size * f, size * f), (0, 0, 0, 0))
        d = ImageDraw.Draw(frame)
        c = size * f // 2
        dy = (3 - n) * f if n < 3 else f
        d.polygon([(c, c - r * f - 5 * f + dy), (c - r * f * 7 // 10, c - r * f // 3 + dy),
                   (c + r * f * 7 // 10, c - r * f // 3 + dy)], fill=TRIM + (255,))
        d.ellipse([c - r * f, c - r * f + dy, c + r * f, c + r * f + dy], fill=TRIM + (255,))
        d.ellipse([c - r * f // 3, c - r * f // 2 + dy, c, c + dy], fill=(255, 248, 230, 200))
        img.paste(frame.resize((cell, cell), Image.LANCZOS), (n * cell, 0))
    return img


def choice_frame(hover):
    w, h, f = 480, 44, 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    fill = (120, 70, 40, 235) if hover else (30, 28, 48, 215)
    edge = (255, 224, 150, 255) if hover else TRIM + (230,)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=12 * f, fill=fill)
    d.rounded_rectangle([3 * f, 3 * f, (w - 3) * f - 1, (h - 3) * f - 1], radius=10 * f,
                        outline=edge, width=2 * f)
    return smooth(img, f)


def window_parts():
    """A 3 x 3 grid of 16 x 16 pieces: corners, edges and the middle."""
    piece, f = 16, 2
    size = piece * 3
    img = Image.new("RGBA", (size * f, size * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, size * f - 1, size * f - 1], radius=10 * f, fill=PANEL + (210,))
    d.rounded_rectangle([3 * f, 3 * f, (size - 3) * f - 1, (size - 3) * f - 1], radius=8 * f,
                        outline=TRIM + (230,), width=2 * f)
    return smooth(img, f, 1)


QUICK_BUTTONS = {1: "SKIP", 2: "HIDE", 3: "LOG", 4: "AUTO", 7: "SAVE", 8: "LOAD", 9: "CONFIG"}


def quick_button(label, state):
    """State A normal, B hovered, C on (a standing skip or auto)."""
    w, h = 56, 20
    fill = {"A": (44, 40, 64, 220), "B": (150, 96, 52, 240), "C": (196, 170, 120, 240)}[state]
    ink = (40, 30, 30) if state == "C" else (240, 230, 210)
    img, d = design_canvas("RGBA", (w, h), (0, 0, 0, 0))
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=5, fill=fill, outline=TRIM + (255,))
    fnt = font(FONT_GOTHIC, 11)
    left, top, right, bottom = d.textbbox((0, 0), label, font=fnt)
    d.text(((w - (right - left)) // 2 - left, (h - (bottom - top)) // 2 - top), label, font=fnt, fill=ink)
    return img

# ------------------------------------------------------------ settings screen
# The settings screen's sheets: SYS_CFG1 (every control unlit), SYS_CFG2
# (the same places lit), SYS_CFG3 (the slider knob), SYS_CFG4 (the hover
# highlight), and the voice page's SYS_PV1, SYS_PV2 and SYS_PV4. The
# rectangles match demo/config.txt ("The settings screen") and the voice
# page's lines in demo/scripts/_system.s.

CFG_BUTTONS = {
    0: "ウィンドウ", 1: "全画面", 73: "なし", 74: "あり",
    11: "既読のみ", 12: "選択後も", 13: "すべて", 30: "フォントを選ぶ",
    19: "ON", 20: "ON", 21: "ON", 22: "ON",
    89: "ボイス設定", 66: "初期値", 65: "キャンセル", 64: "決定",
}
CFG_RECTS = {
    0: (160, 76, 262, 104), 1: (268, 76, 370, 104),
    73: (160, 256, 262, 284), 74: (268, 256, 370, 284),
    11: (160, 306, 226, 334), 12: (232, 306, 298, 334), 13: (304, 306, 370, 334),
    30: (160, 356, 370, 384),
    19: (710, 116, 760, 144), 20: (710, 156, 760, 184), 21: (710, 196, 760, 224), 22: (710, 236, 760, 264),
    89: (520, 296, 760, 324),
    66: (420, 530, 520, 566), 65: (540, 530, 640, 566), 64: (660, 530, 760, 566),
}
CFG_SLIDERS = {81: (160, 132, 370, 152), 71: (160, 172, 370, 192), 29: (160, 212, 370, 232),
               23: (520, 80, 700, 100), 24: (520, 120, 700, 140), 25: (520, 160, 700, 180),
               26: (520, 200, 700, 220), 27: (520, 240, 700, 260)}
CFG_LABELS = [((40, 80), "画面"), ((40, 134), "文字の速さ"), ((40, 174), "オートの速さ"),
              ((40, 214), "窓の濃さ"), ((40, 260), "既読の文字色"), ((40, 310), "スキップ"),
              ((40, 360), "文字"), ((420, 80), "全体"), ((420, 120), "音楽"), ((420, 160), "音声"),
              ((420, 200), "効果音"), ((420, 240), "環境音")]
PV_ROWS = [(120, "栞"), (200, "墨丸")]  # FLT00 SHI, FLT01 SUM at y 120 and 200


def cfg_button(d, rect, label, lit):
    x1, y1, x2, y2 = rect
    fill = (150, 96, 52, 255) if lit else (44, 40, 64, 255)
    ink = (255, 248, 230) if lit else (200, 190, 170)
    d.rounded_rectangle([x1, y1, x2 - 1, y2 - 1], radius=6, fill=fill, outline=TRIM + (255,))
    fnt = font(FONT_GOTHIC, 14)
    left, top, right, bottom = d.textbbox((0, 0), label, font=fnt)
    d.text(((x1 + x2 - (right - left)) // 2 - left, (y1 + y2 - (bottom - top)) // 2 - top), label, font=fnt,
           fill=ink)


def cfg_slider(d, rect, lit):
    x1, y1, x2, y2 = rect
    d.rounded_rectangle([x1, y1 + 7, x2 - 1, y2 - 8], radius=3, fill=TRIM + (255,) if lit else (70, 64, 90, 255))


def cfg_base(title):
    img = vertical_gradient((W, H), (30, 28, 48), (14, 12, 24)).convert("RGBA")
    d = Grid(img)
    d.text((30, 20), title, font=font(FONT_MINCHO, 30), fill=PAPER)
    d.line([(30, 62), (770, 62)], fill=TRIM, width=2)
    return img, d


def cfg_sheet(lit):
    img, d = cfg_base("設定")
    fnt = font(FONT_GOTHIC, 16)
    for (x, y), text in CFG_LABELS:
        d.text((x, y), text, font=fnt, fill=PAPER)
    for n, rect in CFG_RECTS.items():
        cfg_button(d, rect, CFG_BUTTONS[n], lit)
    for rect in CFG_SLIDERS.values():
        cfg_slider(d, rect, lit)
    return img


def pv_sheet(lit):
    img, d = cfg_base("ボイス設定")
    fnt = font(FONT_GOTHIC, 18)
    for y, name in PV_ROWS:
        d.text((60, y), name, font=fnt, fill=PAPER)
        cfg_slider(d, (200, y, 460, y + 20), lit)
        cfg_button(d, (480, y - 4, 560, y + 24), "試聴", lit)
        cfg_button(d, (580, y - 4, 650, y + 24), "ON", lit)
        cfg_button(d, (660, y - 4, 730, y + 24), "OFF", lit)
    cfg_button(d, CFG_RECTS[89], "もどる", lit)
    return img


def cfg_knob():
    w, h, f = 12, 20, 4
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=4 * f, fill=(255, 240, 210, 255),
                        outline=(92, 52, 60, 255), width=f)
    return smooth(img, f)


def cfg_highlight(sheet):
    """The lit sheet washed lighter: under the mouse."""
    return Image.blend(sheet, Image.new("RGBA", sheet.size, (255, 255, 255, 255)), 0.35)


def settings_pictures():
    lit = cfg_sheet(True)
    voice_lit = pv_sheet(True)
    return {
        "SYS_CFG1": cfg_sheet(False),
        "SYS_CFG2": lit,
        "SYS_CFG3": cfg_knob(),
        "SYS_CFG4": cfg_highlight(lit),
        "SYS_PV1": pv_sheet(False),
        "SYS_PV2": voice_lit,
        "SYS_PV4": cfg_highlight(voice_lit),
    }
# ------------------------------------------------ scenario tree and staff roll
# The scenario tree (demo/scripts/seltree.s lists the nodes at these places):
# three level backgrounds with their node cells drawn in, each with a
# hovered look "_ONM" (drawn over the cell, so it only outlines) and a
# cover "_MASK" for a locked node, of the cell's size; the exit button, the
# page arrows and ten page tabs. The engine writes the node texts in white
# onto the cells.
TREE_LEVELS = {
    # name: (title, cell size, cell places)
    "CP01": ("シナリオツリー", (400, 90), [(200, 150), (200, 270)]),
    # A branch's cell ends just past its scene counter, which the engine
    # writes at a fixed place in it (304, 14 screen pixels from its corner).
    "TR_BRANCH": ("分岐", (330, 70), [(235, 130), (235, 220)]),
    "TR_SCENE": ("場面", (560, 130), [(120, 120), (120, 270)]),
}
TREE_TABS = 10


def tree_background(title, cell, places):
    img = vertical_gradient((W, H), (236, 226, 204), (214, 200, 176)).convert("RGBA")
    d = Grid(img)
    d.text((40, 34), title, font=font(FONT_MINCHO, 34), fill=INK)
    d.line([(40, 82), (DW - 40, 82)], fill=(150, 40, 36), width=2)
    w, h = cell
    for x, y in places:
        d.rounded_rectangle([x, y, x + w - 1, y + h - 1], radius=10, fill=PANEL + (255,), outline=TRIM, width=2)
    return img


def tree_hovered(cell):
    w, h = cell
    img, d = design_canvas("RGBA", (w, h), (0, 0, 0, 0))
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=10, outline=(255, 196, 90, 255), width=4)
    return img


def tree_mask(cell):
    w, h = cell
    img, d = design_canvas("RGBA", (w, h), (0, 0, 0, 0))
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=10, fill=(96, 90, 100, 255), outline=(60, 56, 66), width=2)
    d.text((w // 2, h // 2), "？？？", font=font(FONT_GOTHIC, min(28, h // 2)), fill=(170, 164, 170), anchor="mm")
    return img


def tree_button(label, size, lit):
    w, h = size
    img, d = design_canvas("RGBA", (w, h), (0, 0, 0, 0))
    fill = (150, 96, 52, 255) if lit else PANEL + (255,)
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=8, fill=fill, outline=TRIM, width=2)
    d.text((w // 2, h // 2), label, font=font(FONT_GOTHIC, 18), fill=(240, 230, 210), anchor="mm")
    return img


def tree_thumbnail(picture):
    return picture.convert("RGBA").resize((px(140), px(105)), Image.LANCZOS)


def tree_and_roll_pictures(study, garden_picture):
    pictures = {}
    for name, (title, cell, places) in TREE_LEVELS.items():
        pictures[name] = tree_background(title, cell, places)
        pictures[name + "_ONM"] = tree_hovered(cell)
        pictures[name + "_MASK"] = tree_mask(cell)
    pictures["ST_EXIT"] = tree_button("もどる", (120, 40), False)
    pictures["ST_EXIT_ONM"] = tree_button("もどる", (120, 40), True)
    for side, label in (("L", "◀"), ("R", "▶")):
        pictures["PG_" + side] = tree_button(label, (40, 40), False)
        pictures["PG_" + side + "_ONM"] = tree_button(label, (40, 40), True)
    for k in range(1, TREE_TABS + 1):
        pictures["PG_P%d" % k] = tree_button(str(k), (40, 40), False)
        pictures["PG_P%d_ONM" % k] = tree_button(str(k), (40, 40), True)
    pictures["TR_TH_STUDY"] = tree_thumbnail(study)
    pictures["TR_TH_GARDEN"] = tree_thumbnail(garden_picture)
    return pictures


# ------------------------------------------------ system screens and the duel
# The confirmation panel (SYS_PANEL*), the text backlog (SYS_BL_*) and the
# battle screen (BT_*, BTL_NUM, DAM_*, and its manga-symbol frames MP_BT_*).
# The battle screen is laid out by the engine in screen pixels for 1024 x 768,
# the demo's own size, so its pictures are drawn at their sizes, unscaled.

def panel_picture():
    w, h, f = 440, 200, 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=16 * f, fill=PANEL + (250,))
    d.rounded_rectangle([5 * f, 5 * f, (w - 5) * f - 1, (h - 5) * f - 1], radius=12 * f,
                        outline=TRIM + (255,), width=2 * f)
    d.ellipse([(w - 40) * f, 14 * f, (w - 18) * f, 36 * f], fill=INK + (255,))
    return smooth(img, f)


def panel_button(label, hover):
    w, h, f = 120, 36, 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    fill = (150, 96, 52, 250) if hover else (52, 46, 74, 250)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=9 * f, fill=fill, outline=TRIM + (255,), width=2 * f)
    d.text((w * f // 2, h * f // 2), label, font=font(FONT_GOTHIC, 20 * f),
           fill=(255, 244, 220) if hover else (230, 220, 200), anchor="mm")
    return smooth(img, f)


def panel_dimmer():
    return Image.new("RGBA", (W, H), (8, 6, 16, 120))


def backlog_arrow(up, hover):
    img, d = design_canvas("RGBA", (24, 24), (0, 0, 0, 0))
    d.rounded_rectangle([0, 0, 23, 23], radius=5, fill=(150, 96, 52, 255) if hover else PANEL + (255,),
                        outline=TRIM + (255,))
    pts = [(12, 6), (19, 17), (5, 17)] if up else [(12, 18), (19, 7), (5, 7)]
    d.polygon(pts, fill=(255, 244, 220, 255))
    return img


def backlog_bar():
    img, d = design_canvas("RGBA", (24, 460), (0, 0, 0, 0))
    d.rounded_rectangle([6, 26, 17, 433], radius=5, fill=(60, 54, 84, 230), outline=TRIM + (160,))
    return img


def backlog_thumb():
    img, d = design_canvas("RGBA", (24, 32), (0, 0, 0, 0))
    d.rounded_rectangle([2, 0, 21, 31], radius=6, fill=TRIM + (255,), outline=(90, 60, 40, 255))
    return img


def backlog_voice(hover):
    """A small speaker: replays the row's voice."""
    img, d = design_canvas("RGBA", (32, 32), (0, 0, 0, 0))
    d.ellipse([0, 0, 31, 31], fill=(150, 96, 52, 255) if hover else (60, 54, 84, 255), outline=TRIM + (255,))
    d.rectangle([8, 12, 13, 19], fill=(255, 244, 220, 255))
    d.polygon([(13, 12), (20, 7), (20, 24), (13, 19)], fill=(255, 244, 220, 255))
    d.arc([16, 9, 26, 22], 300, 60, fill=(255, 244, 220, 255), width=2)
    return img


def backlog_line():
    img, d = design_canvas("RGBA", (620, 4), (0, 0, 0, 0))
    d.line([(0, 2), (619, 2)], fill=TRIM + (150,), width=1)
    return img


def battle_background():
    img = vertical_gradient((1024, 768), (22, 24, 52), (70, 52, 74))
    d = ImageDraw.Draw(img)
    rng = random.Random(11)
    for _ in range(70):
        x, y = rng.randrange(0, 1024), rng.randrange(0, 360)
        d.point((x, y), fill=(230, 226, 200))
    d.ellipse([-200, 470, 1224, 980], fill=(40, 34, 46))
    for k in range(9):
        x = 40 + k * 110
        d.ellipse([x, 500 + (k % 3) * 12, x + 70, 520 + (k % 3) * 12], fill=(30, 26, 36))
    return img


def battle_frame():
    img = Image.new("RGBA", (1024, 768), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, W - 1, H - 1], outline=TRIM + (255,), width=6)
    # Troughs of the HP bars, the charge gauge and the enemy's timer.
    d.rounded_rectangle([32, 18, 401, 56], radius=8, outline=TRIM + (255,), width=3, fill=(10, 10, 18, 150))
    d.rounded_rectangle([623, 18, 992, 56], radius=8, outline=TRIM + (255,), width=3, fill=(10, 10, 18, 150))
    d.rectangle([396, 211, 435, 630], outline=TRIM + (255,), width=3)
    d.rectangle([588, 211, 627, 630], outline=TRIM + (255,), width=3)
    return img


def battle_mask(left):
    img = Image.new("L", (1024, 768), 0)
    d = ImageDraw.Draw(img)
    if left:
        d.rectangle([0, 0, 360, 767], fill=255)
    else:
        d.rectangle([640, 0, 1023, 767], fill=255)
    return img.filter(ImageFilter.GaussianBlur(12)).convert("RGB")


def battle_button(size, label, state):
    """States: 0 not charged, 1 ready, 2 hovered, 3 pressed."""
    w, h = size
    f = 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    fill = [(70, 68, 80, 220), (52, 46, 96, 250), (170, 100, 50, 255), (110, 60, 30, 255)][state]
    ink = (150, 146, 150) if state == 0 else (255, 244, 220)
    d.rounded_rectangle([2 * f, 2 * f, (w - 2) * f - 1, (h - 2) * f - 1], radius=18 * f, fill=fill,
                        outline=TRIM + (255,), width=3 * f)
    d.text((w * f // 2, h * f // 2), label, font=font(FONT_MINCHO, min(w, h) * f // 2 - 4 * f), fill=ink, anchor="mm")
    return smooth(img, f, 1)


def battle_bar(colours):
    img = Image.new("RGB", (357, 26))
    d = ImageDraw.Draw(img)
    for x in range(357):
        d.line([(x, 0), (x, 25)], fill=lerp(colours[0], colours[1], x / 356))
    d.line([(0, 3), (356, 3)], fill=(255, 255, 255))
    return img


def battle_gauge():
    img = Image.new("RGB", (32, 411))
    d = ImageDraw.Draw(img)
    for y in range(411):
        d.line([(0, y), (31, y)], fill=lerp((250, 210, 90), (40, 90, 200), y / 410))
    return img


def battle_digits():
    """Digits 0-9 at 30 pixels each, the point at 300, the sign at 314."""
    img = Image.new("RGBA", (344, 45), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    f = font(FONT_GOTHIC, 40)
    for k in range(10):
        d.text((30 * k + 15, 22), str(k), font=f, fill=(255, 220, 120, 255), anchor="mm")
    d.ellipse([302, 34, 308, 40], fill=(255, 220, 120, 255))
    d.text((329, 22), "×", font=f, fill=(255, 220, 120, 255), anchor="mm")
    return img


def battle_flash(colour):
    img = Image.new("RGBA", (377, 480), (0, 0, 0, 0))
    ImageDraw.Draw(img).ellipse([20, 20, 357, 460], fill=colour + (150,))
    return img.filter(ImageFilter.GaussianBlur(20))


def battle_banner(text, colour, frame, frames):
    """A word across the screen that grows in, frame 1 to frames."""
    img = Image.new("RGBA", (W, 160), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    t = frame / frames
    d.rectangle([0, 20, W, 140], fill=(10, 8, 20, int(200 * t)))
    d.text((W // 2, 80), text, font=font(FONT_MINCHO, int(36 + 24 * t)), fill=colour + (255,), anchor="mm")
    return img


def battle_stroke(frame, colour):
    """A brush slash across the enemy, frames 1 to 4, 300 x 300."""
    img = Image.new("RGBA", (300, 300), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    end = 40 + frame * 55
    d.line([(30, 40), (end, end - 10)], fill=colour + (255,), width=26 - frame * 3)
    d.ellipse([end - 14, end - 24, end + 14, end + 4], fill=colour + (255,))
    return img


def system_screen_pictures():
    pictures = {
        "SYS_PANEL": panel_picture(),
        "SYS_PANEL_BACK": panel_dimmer(),
        "SYS_BL_BAR": backlog_bar(),
        "SYS_BL_CUR": backlog_thumb(),
        "SYS_BL_UP1": backlog_arrow(True, False),
        "SYS_BL_UP2": backlog_arrow(True, True),
        "SYS_BL_DOWN1": backlog_arrow(False, False),
        "SYS_BL_DOWN2": backlog_arrow(False, True),
        "SYS_BL_VR1": backlog_voice(False),
        "SYS_BL_VR2": backlog_voice(True),
        "SYS_BL_END1": panel_button("もどる", False).resize((px(100), px(36)), Image.LANCZOS),
        "SYS_BL_END2": panel_button("もどる", True).resize((px(100), px(36)), Image.LANCZOS),
        "SYS_BL_LINE": backlog_line(),
        "BT_BG": battle_background(),
        "BT_FRAME2": battle_frame(),
        "BT_MASK_L": battle_mask(True),
        "BT_MASK_R": battle_mask(False),
        "BT_HP_L": battle_bar(((60, 180, 90), (170, 230, 120))),
        "BT_HP_R": battle_bar(((200, 60, 60), (240, 150, 90))),
        "BT_CHARGEGAUGE": battle_gauge(),
        "BTL_NUM": battle_digits(),
        "DAM_L": battle_flash((255, 80, 60)),
        "DAM_R": battle_flash((255, 240, 200)),
    }
    for suffix, label in (("Y", "はい"), ("N", "いいえ"), ("O", "OK")):
        pictures["SYS_PANEL_%s1" % suffix] = panel_button(label, False)
        pictures["SYS_PANEL_%s2" % suffix] = panel_button(label, True)
    for state in range(4):
        pictures["BT_ATBT_%d" % state] = battle_button((99, 99), "筆", state)
        pictures["BT_SPBT_%d" % state] = battle_button((231, 179), "一閃", state)
        pictures["BT_GBT_%d" % state] = battle_button((245, 115), "守", state)
    for k in range(1, 5):
        pictures["MP_BT_START%d" % k] = battle_banner("すみくらべ、はじめ！", (255, 236, 180), k, 4)
        pictures["MP_BT_WIN%d" % k] = battle_banner("栞の勝ち！", (255, 220, 120), k, 4)
        pictures["MP_BT_LOSE%d" % k] = battle_banner("墨丸の勝ち……", (170, 190, 255), k, 4)
        pictures["MP_BT_GUARD%d" % k] = battle_banner("守った！", (160, 220, 255), k, 4)
        pictures["MP_BT_SLASH%d" % k] = battle_stroke(k, (255, 244, 220))
        pictures["MP_BT_INK%d" % k] = battle_stroke(k, (20, 18, 30))
    return pictures


# ----------------------------------------------------- save and load screen
# The layout matches the save-screen block of demo/config.txt: six 360 x 110
# slots (two columns, three rows) from (30, 80), 380 and 125 apart; five page
# tabs of 60 x 32 from (30, 460), 70 apart; the buttons along the bottom.
# Sheet 1 is the screen as it stands, sheet 2 its selected look (the current
# tab, the current screen's switch, a chosen mode), the "on" sheet the look
# under the mouse; sheets 3 and 4 are one slot's frame and its hovered frame.

SAVE_SLOT = (360, 110)
SAVE_TABS = [(30 + 70 * k, 460, 90 + 70 * k, 492) for k in range(5)]
SAVE_BUTTONS = {
    "←": (30, 530, 90, 570), "→": (100, 530, 160, 570),
    "削除": (400, 530, 490, 570), "コピー": (500, 530, 590, 570),
    "移動": (600, 530, 690, 570), "閉じる": (700, 530, 780, 570),
    "セーブ": (560, 460, 660, 492), "ロード": (670, 460, 770, 492),
}
SAVE_ACCENT = {True: (150, 96, 52), False: (52, 96, 150)}


def save_sheet(is_save, look):
    """look 0 normal, 1 selected, 2 under the mouse."""
    accent = SAVE_ACCENT[is_save]
    # Opaque to the last pixel: the engine lays sheet 1 over the screen as it
    # was when the screen opened, and whatever it leaves open (the title's
    # lit menu item, the story's line) would show between the slots.
    img, d = design_canvas("RGBA", (DW, DH), (16, 14, 28, 255))
    d.text((30, 24), "セーブ" if is_save else "ロード", font=font(FONT_MINCHO, 32), fill=PAPER)
    d.line([(30, 66), (DW - 30, 66)], fill=TRIM + (255,), width=2)
    fill = {0: (44, 40, 64, 255), 1: accent + (255,), 2: (196, 170, 120, 255)}[look]
    ink = (40, 30, 30) if look == 2 else (240, 230, 210)
    small = font(FONT_GOTHIC, 16)

    def button(box, label):
        x1, y1, x2, y2 = box
        d.rounded_rectangle([x1, y1, x2 - 1, y2 - 1], radius=6, fill=fill, outline=TRIM + (255,))
        left, top, right, bottom = d.textbbox((0, 0), label, font=small)
        d.text(((x1 + x2 - (right - left)) // 2 - left, (y1 + y2 - (bottom - top)) // 2 - top), label,
               font=small, fill=ink)

    for k, box in enumerate(SAVE_TABS):
        button(box, str(k + 1))
    for label, box in SAVE_BUTTONS.items():
        button(box, label)
    return img


def save_slot_frame(hover):
    w, h = SAVE_SLOT
    img, d = design_canvas("RGBA", (w, h), (0, 0, 0, 0))
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=8,
                        fill=(70, 50, 40, 220) if hover else PANEL + (220,),
                        outline=(255, 224, 150, 255) if hover else TRIM + (230,), width=2)
    # Where the thumbnail goes (8, 19), 96 x 72.
    d.rectangle([7, 18, 104, 91], outline=TRIM + (160,))
    return img


def save_latest_badge():
    img, d = design_canvas("RGBA", (52, 20), (0, 0, 0, 0))
    d.rounded_rectangle([0, 0, 51, 19], radius=5, fill=(200, 60, 50, 240))
    d.text((8, 2), "NEW", font=font(FONT_GOTHIC, 14), fill=(255, 248, 230))
    return img


def save_load_pictures():
    pictures = {
        "SYS_SV3": save_slot_frame(False),
        "SYS_SV4": save_slot_frame(True),
        "SYS_SV_LATEST": save_latest_badge(),
    }
    for is_save, prefix in ((True, "SYS_SV"), (False, "SYS_LD")):
        pictures[prefix + "1"] = save_sheet(is_save, 0)
        pictures[prefix + "2"] = save_sheet(is_save, 1)
        pictures[prefix + "_ON"] = save_sheet(is_save, 2)
    return pictures



# ---------------------------------------------------------------- gallery
# The gallery screen (demo/scripts/_view.s): for each page a base sheet (the
# page as it looks), a selected sheet and a hover sheet (every element lit),
# the thumbnails, the plate over locked items and the digit strip of the
# picture count. _view.s lists the same rectangles.
GALLERY_TABS = [("絵", (420, 20, 540, 64)), ("場面", (550, 20, 670, 64)), ("音楽", (680, 20, 790, 64)),
                ("人物", (290, 20, 410, 64))]
GALLERY_EXIT = (650, 540, 780, 584)
GALLERY_THUMB = (200, 150)
GALLERY_ITEMS = {
    "PIC": [(50, 100), (300, 100), (550, 100), (175, 290), (425, 290)],
    "SCN": [(150, 150), (450, 150)],
}
GALLERY_TRACKS = [("ひるの書斎", (150, 200)), ("夜のうた", (450, 200))]
GALLERY_TRACK_SIZE = (200, 80)
GALLERY_PLAYER = [("▶", (200, 380, 300, 430)), ("II", (350, 380, 450, 430)), ("■", (500, 380, 600, 430))]
GALLERY_TITLES = {"PIC": "絵のアルバム", "SCN": "場面の回想", "MUS": "音楽室"}
LIT = (190, 70, 50)
LIT_SOFT = (250, 222, 170)


def gallery_button(d, box, label, look, size=24):
    x0, y0, x1, y1 = box
    if look == "B":
        d.rounded_rectangle([x0, y0, x1 - 1, y1 - 1], radius=10, outline=INK, width=2, fill=(236, 226, 204))
        colour = INK
    elif look == "S":
        d.rounded_rectangle([x0, y0, x1 - 1, y1 - 1], radius=10, fill=INK)
        colour = PAPER
    else:
        d.rounded_rectangle([x0, y0, x1 - 1, y1 - 1], radius=10, fill=LIT_SOFT, outline=LIT, width=3)
        colour = LIT
    d.text(((x0 + x1) // 2, (y0 + y1) // 2), label, font=font(FONT_GOTHIC, size), fill=colour, anchor="mm")


def gallery_sheet(page, look):
    img = vertical_gradient((W, H), (244, 236, 218), (226, 214, 190)).convert("RGBA")
    d = Grid(img)
    d.text((40, 42), GALLERY_TITLES[page], font=font(FONT_MINCHO, 34), fill=INK, anchor="lm")
    d.line([(30, 76), (770, 76)], fill=(150, 120, 90), width=2)
    for label, box in GALLERY_TABS:
        gallery_button(d, box, label, look)
    gallery_button(d, GALLERY_EXIT, "もどる", look)
    tw, th = GALLERY_THUMB
    for x, y in GALLERY_ITEMS.get(page, []):
        # The frame around a slot; the slot itself takes the thumbnail.
        d.rectangle([x - 4, y - 4, x + tw + 3, y + th + 3], outline=INK if look == "B" else LIT, width=3)
        d.rectangle([x, y, x + tw - 1, y + th - 1], fill=(208, 198, 178))
    if page == "PIC":
        d.text((560, 500), "見た絵", font=font(FONT_GOTHIC, 22), fill=INK, anchor="lm")
        d.text((684, 500), "/", font=font(FONT_GOTHIC, 26), fill=INK, anchor="mm")
    if page == "MUS":
        w, h = GALLERY_TRACK_SIZE
        for label, (x, y) in GALLERY_TRACKS:
            gallery_button(d, (x, y, x + w, y + h), label, look, 26)
        for label, box in GALLERY_PLAYER:
            gallery_button(d, box, label, look, 22)
    return img


def gallery_thumbnail(img):
    return img.convert("RGB").resize((px(GALLERY_THUMB[0]), px(GALLERY_THUMB[1])), Image.LANCZOS)


def gallery_lock_plate():
    tw, th = GALLERY_THUMB
    img, d = design_canvas("RGBA", (tw, th), (60, 52, 58, 235))
    d.text((tw // 2, th // 2), "？", font=font(FONT_MINCHO, 72), fill=(200, 190, 170, 255), anchor="mm")
    return img


def gallery_digits():
    """Ten digits 0-9 stacked, each cell 20 x 30."""
    w, h = px(20), px(30)
    img = Image.new("RGBA", (w, h * 10), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for n in range(10):
        d.text((w // 2, h * n + h // 2), str(n), font=font(FONT_GOTHIC, px(26)), fill=INK + (255,), anchor="mm")
    return img


def gallery_counter_glyphs():
    """The thumbnails' variant counter: digits 0-9 and a slash (the glyph the
    engine shows for its separator) stacked, each cell 12 x 18, light on a
    dark plate so that it reads over a light thumbnail as over a dark one."""
    w, h = px(12), px(18)
    img = Image.new("RGBA", (w, h * 11), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    for n, c in enumerate("0123456789/"):
        d.rectangle([0, h * n, w - 1, h * n + h - 1], fill=(28, 26, 34, 200))
        d.text((w // 2, h * n + h // 2), c, font=font(FONT_GOTHIC, px(15)), fill=(246, 240, 226, 255), anchor="mm")
    return img


def gallery_pictures(study, garden_picture, sky, logo_picture, title_picture):
    pictures = {}
    for page in ("PIC", "SCN", "MUS"):
        for look in "BSH":
            pictures["GAL_%s_%s" % (page, look)] = gallery_sheet(page, look)
    night = Image.blend(study.convert("RGB"), Image.new("RGB", study.size, (20, 24, 60)), 0.6)
    pictures.update({
        "TH_LOGO": gallery_thumbnail(logo_picture),
        "TH_TITLE": gallery_thumbnail(title_picture),
        "TH_STUDY": gallery_thumbnail(study),
        "TH_NIGHT": gallery_thumbnail(night),
        "TH_GARDEN": gallery_thumbnail(garden_picture),
        "TH_SKY": gallery_thumbnail(sky.crop((W, 0, 2 * W, H))),
        "GAL_LOCK": gallery_lock_plate(),
        "GAL_DIGITS": gallery_digits(),
        "GAL_COUNTER": gallery_counter_glyphs(),
    })
    return pictures


# ------------------------------------------------------ gallery: character viewer
# The character viewer's panel, row plate, arrows and buttons (PNG pictures,
# looked up as "charview_..."). Sizes match the character page of the
# gallery's definition: rows 40 high (the label keeps the whole glyph cell
# of the 24-pixel font), arrows 28 wide, the plate 160 wide, buttons 90 x 30.

def charview_arrow(right, hover):
    w, h, f = 28, 40, 4
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    fill = (255, 224, 150, 255) if hover else TRIM + (235,)
    top, mid, bottom = 9 * f, h * f // 2, (h - 9) * f
    if right:
        points = [(7 * f, top), ((w - 6) * f, mid), (7 * f, bottom)]
    else:
        points = [((w - 7) * f, top), (6 * f, mid), ((w - 7) * f, bottom)]
    d.polygon(points, fill=fill)
    return smooth(img, f)


def charview_plate():
    w, h, f = 160, 40, 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=8 * f, fill=(60, 40, 50, 235),
                        outline=TRIM + (255,), width=2 * f)
    return smooth(img, f)


def charview_button(label, hover):
    w, h = 90, 30
    img, d = design_canvas("RGBA", (w, h), (0, 0, 0, 0))
    fill = (150, 96, 52, 245) if hover else (44, 40, 64, 230)
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius=7, fill=fill, outline=TRIM + (255,), width=2)
    fnt = font(FONT_GOTHIC, 16)
    left, top, right, bottom = d.textbbox((0, 0), label, font=fnt)
    d.text(((w - (right - left)) // 2 - left, (h - (bottom - top)) // 2 - top), label, font=fnt,
           fill=(240, 230, 210))
    return img


def charview_panel():
    w, h, f = 260, 250, 2
    img = Image.new("RGBA", (w * f, h * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w * f - 1, h * f - 1], radius=14 * f, fill=PANEL + (200,))
    d.rounded_rectangle([4 * f, 4 * f, (w - 4) * f - 1, (h - 4) * f - 1], radius=11 * f,
                        outline=TRIM + (220,), width=2 * f)
    return smooth(img, f)


def character_viewer_pictures():
    return {
        "CHARVIEW_LEFT": charview_arrow(False, False),
        "CHARVIEW_LEFT_ON": charview_arrow(False, True),
        "CHARVIEW_RIGHT": charview_arrow(True, False),
        "CHARVIEW_RIGHT_ON": charview_arrow(True, True),
        "CHARVIEW_ITEM": charview_plate(),
        "CHARVIEW_HIDE": charview_button("隠す", False),
        "CHARVIEW_HIDE_ON": charview_button("隠す", True),
        "CHARVIEW_BACK": charview_button("戻る", False),
        "CHARVIEW_BACK_ON": charview_button("戻る", True),
        "CHARVIEW_PANEL": charview_panel(),
    }


# ---------------------------------------------------------- gallery: notes page
# The gallery's notes page (page 5 of demo/scripts/_view.s, a page of items
# that are always shown and do nothing): its tab joins the row of every
# page's sheets beside the exit button; its own three sheets carry three
# cards of 220 x 300 with their text; the seal GAL_SEAL is the plate the
# engine lays on each card's top left corner.
NOTE_TAB = ("ノート", (510, 540, 640, 584))
GALLERY_TABS.append(NOTE_TAB)
GALLERY_TITLES["NOTE"] = "制作ノート"
NOTE_CARD = (220, 300)
NOTE_SEAL = 44
NOTE_CARDS = [
    ((50, 110), "墨をする", ["硯に水を少し。", "墨をまっすぐ", "立てて、ゆっくり", "円をえがく。", "香りが立ったら", "できあがり。"]),
    ((290, 110), "筆をもつ", ["筆は立てて持つ。", "肩の力をぬいて、", "息をととのえる。", "はらいは最後まで", "気をぬかない。"]),
    ((530, 110), "今日の一文字", None),
]


def note_sheet(look):
    img = gallery_sheet("NOTE", look)
    d = Grid(img)
    w, h = NOTE_CARD
    for (x, y), heading, lines in NOTE_CARDS:
        lit = look != "B"
        d.rounded_rectangle([x, y, x + w - 1, y + h - 1], radius=12,
                            fill=LIT_SOFT if lit else (250, 244, 230), outline=LIT if lit else INK, width=3)
        ink = LIT if look == "H" else INK
        d.text((x + NOTE_SEAL + 16, y + 28), heading, font=font(FONT_MINCHO, 24), fill=ink, anchor="lm")
        d.line([(x + 14, y + 60), (x + w - 15, y + 60)], fill=(150, 120, 90), width=1)
        if lines:
            for k, line in enumerate(lines):
                d.text((x + 18, y + 84 + 34 * k), line, font=font(FONT_GOTHIC, 20), fill=ink, anchor="lm")
        else:
            d.text((x + w // 2, y + 160), "庭", font=font(FONT_MINCHO, 120), fill=ink, anchor="mm")
            d.text((x + w // 2, y + 262), "星座で読んだ字", font=font(FONT_GOTHIC, 20), fill=ink, anchor="mm")
    return img


def note_seal():
    s, f = NOTE_SEAL, 4
    img = Image.new("RGBA", (s * f, s * f), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([3 * f, 3 * f, (s - 3) * f - 1, (s - 3) * f - 1], radius=5 * f, fill=(190, 40, 36, 235))
    d.text((s * f // 2, s * f // 2), "墨", font=font(FONT_MINCHO, 26 * f), fill=(250, 236, 220, 255), anchor="mm")
    return smooth(img, f)


def gallery_note_pictures():
    pictures = {"GAL_NOTE_%s" % look: note_sheet(look) for look in "BSH"}
    pictures["GAL_SEAL"] = note_seal()
    return pictures


def main():
    out = sys.argv[1]
    gra = os.path.join(out, "tn_gra")
    png = os.path.join(out, "tn_pg")
    jpg = os.path.join(out, "tn_jpg")
    movie = os.path.join(out, "movie")
    for folder in (gra, png, jpg, movie):
        os.makedirs(folder, exist_ok=True)

    study = study_day()
    garden_picture = garden()
    # The scene's own pictures go to the picture archive; the big plain
    # ones (quick to pack as PNG files) and the manga symbols to the PNG
    # picture folder.
    folder_pictures = {
        "LOGO": logo(),
        "TITLE": title(False),
        "TITLE_H": title(True),
        "BG_SKY": sky_large(),
        "MAP_SKY": map_sky(False),
        "MAP_SKY_H": map_sky(True),
        "RULE_SWIRL": rule_swirl(),
    }
    for k in range(1, 4):
        folder_pictures["MP_SWEAT%d" % k] = sweat(k)
    for k in range(1, 5):
        folder_pictures["MP_SPARK%d" % k] = sparkle(k)
    # The interface pictures keep their alpha as PNG files; the engine looks
    # them up by their upper-cased names.
    folder_pictures.update({
        "SYS_TW": text_window(),
        "SYS_NP": name_plate(),
        "SYS_CLICKW": click_wait_strip(),
        "SYS_SEL": choice_frame(False),
        "SYS_SEL2": choice_frame(True),
        "WIN_PARTS": window_parts(),
    })
    for n, label in QUICK_BUTTONS.items():
        for state in "ABC":
            folder_pictures["SYS_QB%02d%s" % (n, state)] = quick_button(label, state)
    folder_pictures.update(settings_pictures())
    folder_pictures.update(system_screen_pictures())
    # The save and load screen's sheets, slot frames and badge.
    folder_pictures.update(save_load_pictures())
    # The gallery's sheets, thumbnails and plates.
    folder_pictures.update(gallery_pictures(study, garden_picture, folder_pictures["BG_SKY"],
                                            folder_pictures["LOGO"], folder_pictures["TITLE"]))
    # Gallery: the character viewer.
    folder_pictures.update(character_viewer_pictures())
    # Gallery: the notes page.
    folder_pictures.update(gallery_note_pictures())
    for name, img in folder_pictures.items():
        save_png(img, os.path.join(png, name + ".png"))
    pictures = {
        "BG_STUDY": study,
        "BG_NIGHT": study_night_part(),
        "BG_GARDEN": garden_picture,
        "SH_BODY_A": shiori_body("A"),
        "SH_BODY_B": shiori_body("B"),
        "SH_FACE_SMILE": shiori_face("SMILE"),
        "SH_FACE_CALM": shiori_face("CALM"),
        "SH_FACE_SURPRISED": shiori_face("SURPRISED"),
        "SM_BODY": sumi_body(),
        "SM_FACE_NORMAL": sumi_face("NORMAL"),
        "SM_FACE_HAPPY": sumi_face("HAPPY"),
        "FC_SHIORI_SMILE": face_portrait("SMILE"),
        "FC_SHIORI_CALM": face_portrait("CALM"),
        "OB_LANTERN": lantern(),
    }
    for name, img in pictures.items():
        save_png(img, os.path.join(gra, name + ".png"))
    # Background picture sequence RAIN1 to RAIN8 (one digit).
    for k, img in enumerate(rain_frames(garden_picture), start=1):
        save_jpg(img, os.path.join(jpg, "RAIN%d.JPG" % k))
    # The movie's frames, also kept as the two-digit picture sequence
    # INKDROP01 to INKDROP24 that stands in for the movie when the player
    # chose pictures instead of movies.
    frames = ink_drop_frames(24, (W, H))
    for k, img in enumerate(frames, start=1):
        save_jpg(img, os.path.join(jpg, "INKDROP%02d.JPG" % k))
        save_png(img.resize((320, 240), Image.BILINEAR), os.path.join(movie, "f%02d.png" % k))

    # Scenario tree and staff roll: the tree's pictures (the roll shows the
    # story's own backgrounds).
    for name, img in tree_and_roll_pictures(study, garden_picture).items():
        save_png(img, os.path.join(png, name + ".png"))


if __name__ == "__main__":
    main()
