# The example game's pictures, drawn with Pillow: the interface set for an
# 800 x 600 game (as in tools/README.md), the settings screen and the text
# backlog, the title with its menu, two backgrounds, and Sayo's body with two
# faces.
#   python3 pictures.py OUT_DIR
import os
import sys
from PIL import Image, ImageDraw, ImageFont

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

FONT_FILES = ["/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
              "/usr/share/fonts/truetype/fonts-japanese-gothic.ttf"]


def jfont(size):
    for path in FONT_FILES:
        if os.path.exists(path):
            return ImageFont.truetype(path, size)
    return ImageFont.load_default()


def save(img, name):
    img.save("%s/%s.png" % (out, name))


def gradient(w, h, top, bottom):
    img = Image.new("RGBA", (w, h))
    d = ImageDraw.Draw(img)
    for y in range(h):
        t = y / max(1, h - 1)
        d.line([(0, y), (w, y)], fill=tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3)) + (255,))
    return img


# --- The interface (the stand-ins of tools/README.md) -----------------------

def box(name, w, h, fill, outline=(255, 255, 255, 255), label="", rects=()):
    img = Image.new("RGBA", (w, h), fill)
    d = ImageDraw.Draw(img)
    d.rectangle([0, 0, w - 1, h - 1], outline=outline, width=2)
    for x1, y1, x2, y2, text in rects:
        d.rectangle([x1, y1, x2 - 1, y2 - 1], outline=outline, width=2)
        d.text((x1 + 6, y1 + 6), text, fill=outline)
    if label:
        d.text((6, 4), label, fill=outline)
    save(img, name)


white, gold = (255, 255, 255, 255), (255, 210, 90, 255)
box("SYS_TW", 780, 160, (20, 30, 60, 255))
box("SYS_NP", 180, 40, (20, 30, 60, 255))
strip = Image.new("RGBA", (96, 24), (0, 0, 0, 0))
for i in range(4):
    ImageDraw.Draw(strip).ellipse([i * 24 + 6 - i, 6 - i, i * 24 + 18 + i, 18 + i], fill=white)
save(strip, "SYS_CLICKW")
box("SYS_SEL", 480, 40, (20, 30, 60, 230))
box("SYS_SEL2", 480, 40, (60, 80, 140, 230), gold)
for n, label in ((1, "SKIP"), (2, "HIDE"), (4, "AUTO"), (7, "SAVE"), (8, "LOAD")):
    for state, colour in (("A", white), ("B", gold), ("C", (120, 200, 255, 255))):
        box("SYS_QB%02d%s" % (n, state), 64, 22, (0, 0, 0, 160), colour, label)
tabs = [(30 + 70 * i, 480, 90 + 70 * i, 512, str(i + 1)) for i in range(5)]
buttons = [(30, 530, 120, 566, "<-"), (130, 530, 220, 566, "->"), (280, 530, 370, 566, "COPY"),
           (380, 530, 470, 566, "MOVE"), (480, 530, 570, 566, "DELETE"), (680, 530, 770, 566, "CLOSE"),
           (580, 480, 670, 516, "SAVE"), (680, 480, 770, 516, "LOAD")]
for prefix, title in (("SYS_SV", "SAVE"), ("SYS_LD", "LOAD")):
    box(prefix + "1", 800, 600, (10, 20, 40, 255), white, title, tabs + buttons)
    box(prefix + "2", 800, 600, (40, 60, 110, 255), gold, title, tabs + buttons)
box("SYS_SV_ON", 800, 600, (60, 80, 140, 255), (120, 200, 255, 255), "", tabs + buttons)
box("SYS_SV3", 360, 120, (30, 40, 70, 255))
box("SYS_SV4", 360, 120, (50, 70, 120, 255), gold)
box("SYS_PANEL", 400, 160, (20, 30, 60, 255))
for key, label in (("Y", "YES"), ("N", "NO"), ("O", "OK")):
    box("SYS_PANEL_%s1" % key, 100, 32, (0, 0, 0, 200), white, label)
    box("SYS_PANEL_%s2" % key, 100, 32, (60, 80, 140, 255), gold, label)

# --- The settings screen ----------------------------------------------------
# Four whole-screen sheets: SYS_CFG1 as it stands, SYS_CFG2 with every
# button lit (a lit button is cut from it), SYS_CFG4 with every control
# under the mouse (the hovered one is cut from it), and SYS_CFG3, the
# slider's knob. The controls are the "region" lines of config.txt: keep
# both in step.
CFG_ROWS = [("画面", None), ("文字の速さ", 81), ("オートの速さ", 71), ("窓の濃さ", 29),
            ("全体の音量", 23), ("音楽の音量", 24), ("効果音の音量", 26)]
CFG_ROW_Y, CFG_ROW_PITCH, CFG_ROW_H = 100, 56, 32
SLIDER_X1, SLIDER_X2 = 330, 720
CFG_BUTTONS = [(330, 100, 515, 132, "ウィンドウ"), (535, 100, 720, 132, "全画面"),
               (260, 520, 400, 560, "初期設定"), (420, 520, 560, 560, "キャンセル"), (580, 520, 720, 560, "決定")]
KNOB_W = 20


def settings(kind):
    img = Image.new("RGBA", (800, 600), (16, 24, 48, 255))
    d = ImageDraw.Draw(img)
    d.rectangle([40, 30, 759, 579], outline=white, width=2)
    d.text((80, 48), "設定", font=jfont(30), fill=white)
    for i, (label, slider) in enumerate(CFG_ROWS):
        y = CFG_ROW_Y + i * CFG_ROW_PITCH
        d.text((80, y + 4), label, font=jfont(22), fill=white)
        if slider is not None:
            # The track the knob runs along; lit under the mouse.
            colour = gold if kind == "hover" else (120, 140, 190, 255)
            d.rectangle([SLIDER_X1, y + 13, SLIDER_X2 - 1, y + 18], fill=colour)
    for x1, y1, x2, y2, label in CFG_BUTTONS:
        fill = {"plain": (20, 30, 60, 255), "lit": (60, 80, 140, 255), "hover": (90, 110, 170, 255)}[kind]
        ink = gold if kind != "plain" else white
        d.rectangle([x1, y1, x2 - 1, y2 - 1], fill=fill, outline=ink, width=2)
        d.text(((x1 + x2) // 2, (y1 + y2) // 2), label, font=jfont(20), fill=ink, anchor="mm")
    return img


save(settings("plain"), "SYS_CFG1")
save(settings("lit"), "SYS_CFG2")
save(settings("hover"), "SYS_CFG4")
knob = Image.new("RGBA", (KNOB_W, CFG_ROW_H), (0, 0, 0, 0))
ImageDraw.Draw(knob).rounded_rectangle([0, 2, KNOB_W - 1, CFG_ROW_H - 3], radius=5, fill=gold, outline=white, width=2)
save(knob, "SYS_CFG3")

# --- The text backlog -----------------------------------------------------------
# The base over the whole screen, the scroll bar with its thumb and arrows,
# the separator above each speaker and the exit button; the places are the
# text_backlog cells of config.txt and BLOG_EXIT of scripts/_system.s.
base = Image.new("RGBA", (800, 600), (8, 12, 30, 230))
d = ImageDraw.Draw(base)
d.rectangle([40, 30, 759, 579], outline=white, width=2)
save(base, "SYS_BL_BASE")
box("SYS_BL_BAR", 24, 480, (30, 40, 70, 255), (120, 140, 190, 255))
box("SYS_BL_CUR", 24, 40, (120, 140, 190, 255))
for name, colour in (("1", white), ("2", gold)):
    for arrow, points in (("UP", [(12, 5), (20, 19), (4, 19)]), ("DOWN", [(4, 5), (20, 5), (12, 19)])):
        img = Image.new("RGBA", (24, 24), (20, 30, 60, 255))
        ImageDraw.Draw(img).polygon(points, fill=colour)
        save(img, "SYS_BL_%s%s" % (arrow, name))
    end = Image.new("RGBA", (130, 34), (20, 30, 60, 255) if name == "1" else (60, 80, 140, 255))
    e = ImageDraw.Draw(end)
    e.rectangle([0, 0, 129, 33], outline=colour, width=2)
    e.text((65, 17), "もどる", font=jfont(20), fill=colour, anchor="mm")
    save(end, "SYS_BL_END" + name)
line = Image.new("RGBA", (620, 2), (120, 140, 190, 255))
save(line, "SYS_BL_LINE")

# --- The title and its menu -------------------------------------------------
# TITLE is the menu as it stands; TITLE_H the same with every item lit (the
# click map shows a region's rectangle of it under the mouse). The regions
# are in scripts/_map.s: keep both in step.
MENU = [("はじめから", 300, 330), ("つづきから", 300, 400), ("おわる", 300, 470)]
ITEM_W, ITEM_H = 200, 50


def title(lit):
    img = gradient(800, 600, (250, 180, 120), (40, 50, 110))
    d = ImageDraw.Draw(img)
    d.ellipse([620, 260, 720, 360], fill=(255, 230, 170, 255))      # the setting sun
    d.rectangle([0, 420, 800, 600], fill=(30, 60, 110, 255))          # the sea
    for y in range(430, 600, 14):
        d.line([(0, y), (800, y)], fill=(60, 100, 160, 255), width=2)
    d.text((400, 150), "夕凪の郵便局", font=jfont(56), fill=(255, 255, 255, 255), anchor="mm")
    for text, x, y in MENU:
        fill = (255, 210, 90, 255) if lit else (20, 30, 60, 220)
        ink = (20, 30, 60, 255) if lit else (255, 255, 255, 255)
        d.rectangle([x, y, x + ITEM_W - 1, y + ITEM_H - 1], fill=fill, outline=(255, 255, 255, 255), width=2)
        d.text((x + ITEM_W // 2, y + ITEM_H // 2), text, font=jfont(26), fill=ink, anchor="mm")
    return img


save(title(False), "TITLE")
save(title(True), "TITLE_H")

# --- Backgrounds -------------------------------------------------------------
# The post office by day: a wall, a counter, a window with the sea.
office = gradient(800, 600, (235, 220, 190), (200, 180, 150))
d = ImageDraw.Draw(office)
d.rectangle([80, 80, 360, 300], fill=(150, 200, 240, 255), outline=(120, 80, 50, 255), width=10)
d.line([(220, 80), (220, 300)], fill=(120, 80, 50, 255), width=8)
d.rectangle([88, 230, 352, 292], fill=(60, 110, 180, 255))
for i in range(6):
    d.rectangle([470 + i * 50, 120, 510 + i * 50, 160], fill=(180, 140, 90, 255), outline=(110, 70, 40, 255))
    d.rectangle([470 + i * 50, 180, 510 + i * 50, 220], fill=(180, 140, 90, 255), outline=(110, 70, 40, 255))
d.rectangle([0, 420, 800, 600], fill=(130, 85, 50, 255))
d.rectangle([0, 410, 800, 430], fill=(160, 110, 70, 255))
save(office, "BG_OFFICE")

# The harbour at dusk: sky, sea, a pier and a lighthouse.
harbour = gradient(800, 600, (120, 70, 130), (250, 150, 90))
d = ImageDraw.Draw(harbour)
d.rectangle([0, 380, 800, 600], fill=(40, 50, 100, 255))
for y in range(390, 600, 16):
    d.line([(0, y), (800, y)], fill=(80, 80, 140, 255), width=2)
d.rectangle([600, 180, 650, 380], fill=(240, 240, 240, 255))
for y in (220, 280, 340):
    d.rectangle([600, y, 650, y + 20], fill=(200, 50, 50, 255))
d.polygon([(590, 180), (660, 180), (625, 140)], fill=(200, 50, 50, 255))
d.ellipse([612, 150, 638, 176], fill=(255, 240, 150, 255))
d.rectangle([0, 470, 420, 500], fill=(110, 80, 60, 255))
for x in range(20, 420, 60):
    d.rectangle([x, 500, x + 12, 600], fill=(90, 60, 40, 255))
save(harbour, "BG_HARBOR")

# --- Sayo: a body and two faces ----------------------------------------------
# The body (300 x 480) stands on the bottom of the screen; each face
# (120 x 120) lies over it at 90, 40 (scripts/_sprset.s).
body = Image.new("RGBA", (300, 480), (0, 0, 0, 0))
d = ImageDraw.Draw(body)
d.polygon([(70, 480), (230, 480), (200, 200), (100, 200)], fill=(60, 90, 160, 255))   # dress
d.rectangle([120, 150, 180, 210], fill=(250, 220, 190, 255))                        # neck
d.ellipse([75, 10, 225, 190], fill=(50, 30, 20, 255))                                 # hair
d.polygon([(100, 330), (200, 330), (190, 420), (110, 420)], fill=(240, 240, 240, 255))  # apron
save(body, "SY_BODY")


def face(name, smile):
    img = Image.new("RGBA", (120, 120), (0, 0, 0, 0))
    f = ImageDraw.Draw(img)
    f.ellipse([0, 0, 119, 119], fill=(250, 220, 190, 255))
    if smile:
        f.arc([22, 38, 48, 58], 200, 340, fill=(40, 30, 30, 255), width=4)
        f.arc([72, 38, 98, 58], 200, 340, fill=(40, 30, 30, 255), width=4)
        f.chord([38, 62, 82, 96], 0, 180, fill=(200, 60, 70, 255))
        f.ellipse([12, 62, 30, 74], fill=(250, 160, 160, 255))
        f.ellipse([90, 62, 108, 74], fill=(250, 160, 160, 255))
    else:
        f.ellipse([28, 40, 42, 56], fill=(40, 30, 30, 255))
        f.ellipse([78, 40, 92, 56], fill=(40, 30, 30, 255))
        f.line([(46, 84), (74, 84)], fill=(150, 60, 60, 255), width=4)
    save(img, name)


face("SY_FACE_NORMAL", False)
face("SY_FACE_SMILE", True)
