#!/usr/bin/python3
"""Draw every picture under src/Textures.

Run from anywhere with Debian's interpreter:

    apt-get install -y python3-pil fonts-font-awesome fonts-dejavu-core
    /usr/bin/python3 scripts/make_textures.py [NAME.png ...]

It overwrites the PNGs in src/Textures (drawn at the size the program shows them) and in
src/Textures/2x (twice that, for screens scaled past 100%) next to this script's parent folder.
The output is deterministic: same inputs, same bytes.  Each picture is designed in screen
pixels, drawn at 4x its file's size and downsampled with Lanczos; the sizes the program relies
on are asserted before anything is written.  Pictures drawn together (the tool bar's icons, the
file list's icons, a button's two states) are frames of one sheet, one clear pixel apart.
"""
import math
import os
import sys

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "src", "Textures")

FA = "/usr/share/fonts/truetype/font-awesome/fontawesome-webfont.ttf"
SANS_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# Palette shared with the program's own colours.
CLEAR = (49, 64, 70)
SIDE = (72, 96, 105)
BAR = (29, 44, 50)
DARK = (38, 52, 57)
TEAL = (26, 188, 156)
GREY = (201, 201, 201)
WHITE = (255, 255, 255)

TEAL_DEEP = (18, 132, 110)
TEAL_BRIGHT = (72, 214, 186)
CORAL = (232, 88, 112)
CORAL_DEEP = (196, 62, 88)
RED = (222, 76, 70)

# Font Awesome 4.7 code points.
ICON = {
    "file": "\uf15b", "file-text": "\uf15c", "folder": "\uf07b",
    "level-up": "\uf148", "music": "\uf001", "film": "\uf008",
    "picture": "\uf03e", "table": "\uf0ce", "cog": "\uf013",
    "eye": "\uf06e", "eye-slash": "\uf070", "floppy": "\uf0c7",
    "trash": "\uf1f8", "share": "\uf045", "warning": "\uf071",
    "refresh": "\uf021", "files": "\uf0c5", "key": "\uf084",
    "heart": "\uf004", "search": "\uf002", "lock": "\uf023",
}

SS = 4  # supersampling factor

_ink_cache = {}


def _ink(text, font_path):
    """Anti-aliased coverage of `text` at a large size, cropped to its ink."""
    key = (text, font_path)
    if key not in _ink_cache:
        font = ImageFont.truetype(font_path, 1000)
        l, t, r, b = font.getbbox(text)
        im = Image.new("L", (r - l + 80, b - t + 80), 0)
        ImageDraw.Draw(im).text((40 - l, 40 - t), text, font=font, fill=255)
        _ink_cache[key] = im.crop(im.getbbox())
    return _ink_cache[key]


def _solid(size, colour):
    if len(colour) == 3:
        colour = colour + (255,)
    return Image.new("RGBA", size, colour)


class Canvas:
    """A supersampled RGBA picture addressed in screen pixels.

    `w`, `h` are the texture size; `unit` is texture pixels per screen pixel
    (1 / sprite scale), so shapes are designed at the size they are seen.
    """

    def __init__(self, w, h, unit=1.0, ss=SS):
        self.w, self.h = w, h
        self.k = unit * ss
        self.size = (w * ss, h * ss)
        self.img = Image.new("RGBA", self.size, (0, 0, 0, 0))

    # --- masks -----------------------------------------------------------
    def _m(self):
        return Image.new("L", self.size, 0)

    def _box(self, box):
        x0, y0, x1, y1 = box
        k = self.k
        return (x0 * k, y0 * k, x1 * k - 1, y1 * k - 1)

    def rrect(self, box, r):
        m = self._m()
        ImageDraw.Draw(m).rounded_rectangle(self._box(box), radius=r * self.k, fill=255)
        return m

    def rect(self, box):
        m = self._m()
        ImageDraw.Draw(m).rectangle(self._box(box), fill=255)
        return m

    def ellipse(self, box):
        m = self._m()
        ImageDraw.Draw(m).ellipse(self._box(box), fill=255)
        return m

    def polygon(self, pts):
        m = self._m()
        ImageDraw.Draw(m).polygon([(x * self.k, y * self.k) for x, y in pts], fill=255)
        return m

    def stroke(self, pts, width):
        """Polyline with round joints and caps."""
        m = self._m()
        d = ImageDraw.Draw(m)
        sp = [(x * self.k, y * self.k) for x, y in pts]
        wk = width * self.k
        d.line(sp, fill=255, width=max(1, round(wk)), joint="curve")
        for x, y in (sp[0], sp[-1]):
            d.ellipse((x - wk / 2, y - wk / 2, x + wk / 2, y + wk / 2), fill=255)
        return m

    def ring(self, outer, inner):
        return ImageChops.subtract(outer, inner)

    def glyph(self, text, box, font_path=FA, align="center"):
        """Ink of `text` scaled to fit `box`, keeping its aspect ratio."""
        ink = _ink(text, font_path)
        x0, y0, x1, y1 = [v * self.k for v in box]
        s = min((x1 - x0) / ink.width, (y1 - y0) / ink.height)
        gw, gh = max(1, round(ink.width * s)), max(1, round(ink.height * s))
        g = ink.resize((gw, gh), Image.LANCZOS)
        px = x0 + (x1 - x0 - gw) / 2 if align == "center" else x0
        py = y0 + (y1 - y0 - gh) / 2
        m = self._m()
        m.paste(g, (round(px), round(py)))
        return m

    def text(self, text, font_path, size, xy, anchor="lm"):
        m = self._m()
        font = ImageFont.truetype(font_path, round(size * self.k))
        ImageDraw.Draw(m).text((xy[0] * self.k, xy[1] * self.k), text, font=font,
                               fill=255, anchor=anchor)
        return m

    def text_width(self, text, font_path, size):
        return ImageFont.truetype(font_path, round(size * self.k)).getlength(text) / self.k

    def blur(self, m, radius):
        return m.filter(ImageFilter.GaussianBlur(radius * self.k))

    @staticmethod
    def clip(m, *clips):
        for c in clips:
            m = ImageChops.multiply(m, c)
        return m

    @staticmethod
    def scale_mask(m, factor):
        return m.point(lambda v: round(v * factor))

    # --- painting ----------------------------------------------------------
    def fill(self, mask, colour):
        layer = _solid(self.size, colour)
        a = layer.getchannel("A")
        layer.putalpha(ImageChops.multiply(a, mask))
        self.img = Image.alpha_composite(self.img, layer)

    def gradient(self, mask, top, bottom, y0=0.0, y1=None):
        """Vertical gradient from `top` at y0 to `bottom` at y1 (screen px)."""
        y1 = self.size[1] / self.k if y1 is None else y1
        ramp = Image.linear_gradient("L").resize(
            (self.size[0], max(1, round((y1 - y0) * self.k))), Image.BILINEAR)
        full = Image.new("L", self.size, 255)
        full.paste(0, (0, 0, self.size[0], max(0, round(y0 * self.k))))
        full.paste(ramp, (0, round(y0 * self.k)))
        layer = Image.composite(_solid(self.size, bottom), _solid(self.size, top), full)
        layer.putalpha(ImageChops.multiply(layer.getchannel("A"), mask))
        self.img = Image.alpha_composite(self.img, layer)

    def erase(self, mask):
        a = self.img.getchannel("A")
        self.img.putalpha(ImageChops.multiply(a, ImageChops.invert(mask)))

    def finish(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


# --------------------------------------------------------------------------
# Shared shapes
# --------------------------------------------------------------------------

def card(c, w, h, radius=16, stripe=5):
    """Rounded side-panel card with a thin border and a teal top stripe."""
    outer = c.rrect((0, 0, w, h), radius)
    inner = c.rrect((1, 1, w - 1, h - 1), radius - 1)
    c.gradient(outer, mix(SIDE, WHITE, 0.04), mix(SIDE, BAR, 0.12))
    c.fill(c.ring(outer, inner), mix(SIDE, WHITE, 0.22))
    c.fill(c.clip(c.rect((0, 0, w, stripe)), outer), TEAL)


def text_field(c, w, h, active, radius):
    outer = c.rrect((0, 0, w, h), radius)
    bw = 2.0 if active else 1.5
    inner = c.rrect((bw, bw, w - bw, h - bw), radius - bw)
    c.fill(inner, mix(DARK, BAR, 0.35) if active else DARK)
    if active:
        glow = c.blur(c.ring(c.rrect((bw, bw, w - bw, h - bw), radius - bw),
                             c.rrect((bw + 2, bw + 2, w - bw - 2, h - bw - 2), radius - bw - 2)), 3)
        c.fill(c.clip(c.scale_mask(glow, 0.55), inner), TEAL)
        c.fill(c.ring(outer, inner), TEAL)
    else:
        c.fill(c.ring(outer, inner), (128, 142, 148))


def highlight_bar(c, w, h, radius, fill_alpha=40, border_alpha=150):
    """Translucent hover bar: labels under it stay readable."""
    outer = c.rrect((0, 0, w, h), radius)
    inner = c.rrect((1, 1, w - 1, h - 1), radius - 1)
    c.fill(inner, WHITE + (fill_alpha,))
    c.fill(c.ring(outer, inner), TEAL + (border_alpha,))


def push_button(c, w, h, face_top, face_bottom, lip, border, radius=7, lip_h=2.5):
    """Flat button with a darker lip under its face."""
    body = c.rrect((0, 0, w, h), radius)
    face = c.rrect((0, 0, w, h - lip_h), radius)
    c.fill(body, lip)
    c.gradient(face, face_top, face_bottom, 0, h - lip_h)
    face_in = c.rrect((1, 1, w - 1, h - lip_h - 1), radius - 1)
    c.fill(c.scale_mask(c.ring(face, face_in), 0.8), border)


def round_button(c, d, top, bottom, glyph, glyph_frac=0.46):
    disc = c.ellipse((0.5, 0.5, d - 0.5, d - 0.5))
    c.gradient(disc, top, bottom, 0, d)
    inner = c.ellipse((1.5, 1.5, d - 1.5, d - 1.5))
    c.fill(c.scale_mask(c.ring(disc, inner), 0.6), mix(top, WHITE, 0.35))
    if glyph is None:
        return
    g = d * glyph_frac
    c.fill(c.glyph(ICON[glyph], ((d - g) / 2, (d - g) / 2, (d + g) / 2, (d + g) / 2)), WHITE)


def tile_icon(c, s, top, bottom, glyph, box):
    tile = c.rrect((0, 0, s, s), s * 0.24)
    c.gradient(tile, top, bottom, 0, s)
    c.fill(c.glyph(ICON[glyph], box), WHITE)


def canvas(sc, size, design=None):
    """A picture `size` screen pixels large at scale `sc` (1 or 2), addressed in design units.

    `design` is the design's extent in its own units (default: `size`, one unit a pixel); it is
    fitted into `size` keeping its aspect ratio, so a design keeps its shapes whatever whole
    size it is drawn at.
    """
    w, h = size
    dw, dh = design or size
    return Canvas(w * sc, h * sc, unit=sc * min(w / dw, h / dh))


def sheet(frames, sc):
    """Frames side by side, one clear pixel (at scale 1) between neighbours, so a filtered
    sample at one frame's edge never reads the next one."""
    fw, fh = frames[0].size
    gap = GAP * sc
    out = Image.new("RGBA", (len(frames) * fw + (len(frames) - 1) * gap, fh), (0, 0, 0, 0))
    for i, im in enumerate(frames):
        out.paste(im, (i * (fw + gap), 0))
    return out


GAP = 1


def plain_glyph(sc, size, name, colour):
    # Designed on a 200-unit square with a 4-unit margin.
    c = canvas(sc, size, (200, 200))
    c.fill(c.glyph(ICON[name], (4, 4, 196, 196)), colour)
    return c.finish()


# --------------------------------------------------------------------------
# Pictures, each drawn at the size the program shows it (sc = 1) or twice that (sc = 2)
# --------------------------------------------------------------------------

def pass_menu(sc):
    # The set-up card: x -520..+500, y -180..+140 from the window's centre.
    c = canvas(sc, (1020, 320))
    card(c, 1020, 320)
    return c.finish()


def pass_menu2(sc):
    # The unlock card.
    c = canvas(sc, (490, 280))
    card(c, 490, 280, radius=14)
    return c.finish()


def dialog(sc):
    # The frame of the New File, delete and question dialogs.
    c = canvas(sc, (500, 350))
    card(c, 500, 350, radius=14)
    return c.finish()


def form(sc, active, width=410):
    # Room for 32 typed characters at 410 px; the New File name field is narrower.
    c = canvas(sc, (width, 42))
    text_field(c, width, 42, active, radius=8)
    return c.finish()


def eye(sc):
    # Hidden, shown. The field beside the toggle is centred about 1 px below the frame top,
    # so the glyph sits in the upper part.
    frames = []
    for name, colour in (("eye-slash", GREY), ("eye", (46, 208, 172))):
        c = canvas(sc, (23, 29), (114, 144))
        c.fill(c.glyph(ICON[name], (3, 2, 111, 74)), colour)
        frames.append(c.finish())
    return sheet(frames, sc)


def toolbar_icon(sc, name):
    c = canvas(sc, (20, 20), (200, 200))
    c.fill(c.glyph(ICON[name], (6, 6, 194, 194)), WHITE)
    return c.finish()


def new_file(sc):
    c = canvas(sc, (20, 20), (200, 200))
    c.fill(c.glyph(ICON["file"], (6, 4, 190, 196), align="left"), WHITE)
    # Plus badge on the lower right, separated from the sheet by a clear ring.
    c.erase(c.ellipse((86, 86, 202, 202)))
    c.fill(c.ellipse((98, 98, 198, 198)), TEAL)
    c.fill(c.stroke([(148, 122), (148, 174)], 16), WHITE)
    c.fill(c.stroke([(122, 148), (174, 148)], 16), WHITE)
    return c.finish()


def toolbar(sc):
    # The tool bar's icons in the order it shows them.
    return sheet([new_file(sc)] + [toolbar_icon(sc, name) for name in
                                   ("trash", "floppy", "cog", "share", "warning", "lock")], sc)


def create_file(sc):
    # Normal, hovered; the label is drawn over the face.
    frames = []
    for hot in (False, True):
        c = canvas(sc, (156, 47))
        if hot:
            push_button(c, 156, 47, (44, 204, 172), (26, 180, 149), (15, 120, 99), (140, 236, 214))
        else:
            push_button(c, 156, 47, (24, 150, 126), (19, 128, 107), (11, 88, 73), (40, 180, 150))
        frames.append(c.finish())
    return sheet(frames, sc)


def exit_button(sc, size):
    c = canvas(sc, (size, size), (150, 150))
    disc = c.ellipse((3, 3, 147, 147))
    c.gradient(disc, mix(RED, WHITE, 0.08), mix(RED, BAR, 0.12))
    c.fill(c.stroke([(52, 52), (98, 98)], 16), WHITE)
    c.fill(c.stroke([(98, 52), (52, 98)], 16), WHITE)
    return c.finish()


def checkbox(sc):
    # Empty, ticked.
    frames = []
    for ticked in (False, True):
        c = canvas(sc, (26, 26))
        outer = c.rrect((0.5, 0.5, 25.6, 25.6), 5.5)
        inner = c.rrect((2.5, 2.5, 23.6, 23.6), 3.5)
        if ticked:
            c.fill(outer, TEAL)
            c.fill(c.stroke([(6.8, 13.6), (11.0, 17.8), (19.4, 8.6)], 3.2), WHITE)
        else:
            c.fill(inner, DARK)
            c.fill(c.ring(outer, inner), GREY)
        frames.append(c.finish())
    return sheet(frames, sc)


def arrow2(sc):
    # Minus (pointing left), plus (pointing right).
    frames = []
    for direction in (-1, 1):
        c = canvas(sc, (35, 35), (34.8, 34.8))
        d = 34.8
        disc = c.ellipse((0.6, 0.6, d - 0.6, d - 0.6))
        c.gradient(disc, (38, 202, 170), TEAL_DEEP, 0, d)
        cx, cy = d / 2 + direction * 1.4, d / 2
        pts = [(cx - direction * 3.8, cy - 7.2), (cx + direction * 3.4, cy),
               (cx - direction * 3.8, cy + 7.2)]
        c.fill(c.stroke(pts, 3.6), WHITE)
        frames.append(c.finish())
    return sheet(frames, sc)


def options_menu(sc):
    c = canvas(sc, (480, 165))
    outer = c.rrect((0, 0, 480, 165), 10)
    inner = c.rrect((1, 1, 479, 164), 9)
    c.gradient(outer, mix(DARK, WHITE, 0.03), mix(DARK, BAR, 0.25))
    c.fill(c.ring(outer, inner), mix(DARK, WHITE, 0.14))
    c.fill(c.rrect((14, 25, 18, 52), 2), TEAL)
    return c.finish()


def drive(sc):
    # A disk seen from the front, designed on a 160-unit square.
    c = canvas(sc, (48, 48), (160, 160))
    body = c.rrect((4, 28, 156, 132), 18)
    c.gradient(body, (226, 231, 233), (186, 196, 200), 28, 132)
    base = c.clip(c.rect((0, 92, 160, 160)), body)
    c.gradient(base, (120, 140, 147), (92, 110, 116), 92, 132)
    c.fill(c.clip(c.rect((0, 90, 160, 94)), body), (255, 255, 255, 150))
    for x in (26, 42, 58):
        c.fill(c.rrect((x, 102, x + 8, 122), 3), (64, 80, 86))
    c.fill(c.ellipse((118, 101, 140, 123)), TEAL)
    c.fill(c.ellipse((123, 105, 131, 113)), (170, 245, 228))
    c.fill(c.ring(body, c.rrect((7, 31, 153, 129), 15)), (255, 255, 255, 60))
    return c.finish()


def sel(sc):
    c = canvas(sc, (258, 115))
    highlight_bar(c, 258, 115, 10, fill_alpha=42, border_alpha=170)
    return c.finish()


def select_box(sc):
    c = canvas(sc, (255, 34))
    highlight_bar(c, 255, 34, 6)
    return c.finish()


def tools_sel(sc):
    c = canvas(sc, (260, 46))
    highlight_bar(c, 260, 46, 8)
    return c.finish()


def program_file(sc, size):
    c = canvas(sc, size, (200, 200))
    c.fill(c.glyph(ICON["file"], (4, 4, 196, 196)), (74, 150, 226))
    c.fill(c.glyph(ICON["cog"], (56, 86, 144, 174)), WHITE)
    return c.finish()


def file_icons(sc):
    # One per row kind (browser/FileListPanel.cpp names each frame): folder, up, audio,
    # program, text, video, image, table, document.
    size = (24, 24)
    return sheet([
        plain_glyph(sc, size, "folder", (245, 190, 82)),
        plain_glyph(sc, size, "level-up", GREY),
        plain_glyph(sc, size, "music", (172, 124, 232)),
        program_file(sc, size),
        plain_glyph(sc, size, "file-text", (236, 240, 241)),
        plain_glyph(sc, size, "film", (236, 100, 84)),
        plain_glyph(sc, size, "picture", (92, 204, 124)),
        plain_glyph(sc, size, "table", TEAL),
        plain_glyph(sc, size, "file", (236, 150, 64)),
    ], sc)


def search_bar(sc, focused):
    # The path text starts 5 px in from the left and its 28 shown bytes take nearly the whole
    # width, so the field carries no glyph.
    c = canvas(sc, (255, 30))
    text_field(c, 255, 30, focused, radius=7)
    return c.finish()


def password_gen(sc):
    c = canvas(sc, (50, 50))
    tile_icon(c, 50, (40, 204, 172), TEAL_DEEP, "key", (9, 9, 41, 41))
    return c.finish()


def donate(sc):
    c = canvas(sc, (50, 50))
    tile_icon(c, 50, mix(CORAL, WHITE, 0.1), CORAL_DEEP, "heart", (10, 11, 40, 39))
    return c.finish()


def regenerate(sc):
    # Drawn centred on its position, so its side is even.
    c = canvas(sc, (64, 64), (63.2, 63.2))
    round_button(c, 63.2, (40, 204, 172), TEAL_DEEP, "refresh")
    return c.finish()


def copy(sc):
    c = canvas(sc, (64, 64), (63.2, 63.2))
    round_button(c, 63.2, (40, 204, 172), TEAL_DEEP, None)
    # Two sheets: an outlined one behind, a solid one in front, with a clear
    # gap between them so they read apart at 64 px.
    front = c.rrect((27.5, 25.5, 46.0, 48.5), 3)
    halo = c.rrect((24.5, 22.5, 49.0, 51.5), 5)
    back = c.ring(c.rrect((17.0, 14.5, 35.5, 37.5), 3), c.rrect((20.2, 17.7, 32.3, 34.3), 1.2))
    c.fill(ImageChops.subtract(back, halo), WHITE)
    c.fill(front, WHITE)
    return c.finish()


def donate_button(sc):
    # Normal, hovered; nothing is drawn over them.
    frames = []
    for hot in (False, True):
        c = canvas(sc, (208, 63))
        w, h = 208, 62.8
        if hot:
            push_button(c, w, h, mix(CORAL, WHITE, 0.18), CORAL, CORAL_DEEP,
                        mix(CORAL, WHITE, 0.55), radius=9, lip_h=3)
        else:
            push_button(c, w, h, CORAL, CORAL_DEEP, (150, 42, 64),
                        mix(CORAL, WHITE, 0.25), radius=9, lip_h=3)
        label, size, heart_w, gap = "Donate", 25, 24, 10
        tw = c.text_width(label, SANS_BOLD, size)
        x0 = (w - (heart_w + gap + tw)) / 2
        cy = (h - 3) / 2
        c.fill(c.glyph(ICON["heart"], (x0, cy - 11, x0 + heart_w, cy + 11)), WHITE)
        c.fill(c.text(label, SANS_BOLD, size, (x0 + heart_w + gap, cy + 1), anchor="lm"), WHITE)
        frames.append(c.finish())
    return sheet(frames, sc)


def _shield_outline():
    # Right half from the top centre round the corner and down to the point,
    # then mirrored.
    r = 6.0
    half = [(32.0, 5.0)]
    for i in range(0, 11):
        a = 1.5 * math.pi + i * (math.pi / 2) / 10
        half.append((55 - r + r * math.cos(a), 5 + r + r * math.sin(a)))
    p0, p1, p2 = (55, 30), (55, 50), (32, 61)
    for i in range(0, 25):
        t = i / 24
        half.append(((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
                     (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1]))
    return half + [(64 - x, y) for x, y in reversed(half[1:-1])]


def _feather(base, angle, length, width):
    """Feather pointing from `base` along `angle` (degrees, y down)."""
    a = math.radians(angle)
    ux, uy = math.cos(a), math.sin(a)
    nx, ny = -uy, ux
    side_a, side_b = [], []
    n = 24
    for i in range(n + 1):
        t = i / n
        half = width / 2 * (1.0 - t ** 2.4) ** 0.6  # blunt base, curved point
        px, py = base[0] + ux * length * t, base[1] + uy * length * t
        side_a.append((px + nx * half, py + ny * half))
        side_b.append((px - nx * half, py - ny * half))
    return side_a + list(reversed(side_b))


def icon():
    c = Canvas(64, 64, ss=16)
    shield = c.polygon(_shield_outline())
    c.gradient(shield, (44, 210, 176), (18, 140, 116), 4, 62)
    right = c.clip(c.rect((32, 0, 64, 64)), shield)
    c.fill(right, (0, 0, 0, 38))
    rim = c.ring(shield, c.polygon([(32 + (x - 32) * 0.9, 33 + (y - 33) * 0.9)
                                    for x, y in _shield_outline()]))
    c.fill(c.scale_mask(rim, 0.5), (255, 255, 255))
    # A lark's wing: primaries swept up and back from a curved arm, longest
    # on top, each parted from the one above by a thin gap.
    feathers = [((16.5, 27.0), -30, 32, 8.2), ((17.5, 34.0), -19, 29, 8.0),
                ((19.5, 41.0), -8, 24, 7.6), ((22.5, 47.5), 4, 17, 7.0)]
    wing = Image.new("L", c.size, 0)
    for base, angle, length, width in reversed(feathers):
        pts = _feather(base, angle, length, width)
        f = c.polygon(pts)
        gap = Image.new("L", c.size, 0)
        ImageDraw.Draw(gap).line([(x * c.k, y * c.k) for x, y in pts + pts[:1]],
                                 fill=255, width=round(2.4 * c.k), joint="curve")
        wing = ImageChops.subtract(wing, ImageChops.lighter(gap, f))
        wing = ImageChops.lighter(wing, f)
    arm = c.stroke([(17.5, 22.5), (15.8, 30.0), (17.0, 38.0), (20.5, 45.0), (24.0, 49.5)], 5.0)
    wing = ImageChops.lighter(wing, arm)
    c.fill(wing, WHITE)
    return c.finish()


# --------------------------------------------------------------------------

# name: (draw at a scale, size of one frame on screen at scale 1, frames side by side).
# ui/Pictures.cpp holds the same table; the unit tests hold each file to it.
PICTURES = {
    "passMenu.png": (pass_menu, (1020, 320), 1),
    "passMenu2.png": (pass_menu2, (490, 280), 1),
    "dialog.png": (dialog, (500, 350), 1),
    "form.png": (lambda sc: form(sc, True), (410, 42), 1),
    "form2.png": (lambda sc: form(sc, False), (410, 42), 1),
    "nameField.png": (lambda sc: form(sc, False, 369), (369, 42), 1),
    "eye.png": (eye, (23, 29), 2),
    "toolbar.png": (toolbar, (20, 20), 7),
    "createFile.png": (create_file, (156, 47), 2),
    "exitButton.png": (lambda sc: exit_button(sc, 30), (30, 30), 1),
    "exitButtonSmall.png": (lambda sc: exit_button(sc, 15), (15, 15), 1),
    "checkbox.png": (checkbox, (26, 26), 2),
    "arrow2.png": (arrow2, (35, 35), 2),
    "optionsMenu.png": (options_menu, (480, 165), 1),
    "drive.png": (drive, (48, 48), 1),
    "sel.png": (sel, (258, 115), 1),
    "fileIcons.png": (file_icons, (24, 24), 9),
    "selectBox.png": (select_box, (255, 34), 1),
    "searchBar.png": (lambda sc: search_bar(sc, True), (255, 30), 1),
    "searchBar2.png": (lambda sc: search_bar(sc, False), (255, 30), 1),
    "passwordGen.png": (password_gen, (50, 50), 1),
    "donate.png": (donate, (50, 50), 1),
    "toolsSel.png": (tools_sel, (260, 46), 1),
    "regenerate.png": (regenerate, (64, 64), 1),
    "copy.png": (copy, (64, 64), 1),
    "donateButton.png": (donate_button, (208, 63), 2),
}

# The window's icon, handed to the desktop at its own size.
ICON_FILE = ("icon.png", icon, (64, 64))

SCALES = {1: OUT, 2: os.path.join(OUT, "2x")}


def check(name, im, frame, frames, sc):
    fw, fh = frame[0] * sc, frame[1] * sc
    gap = GAP * sc
    size = (frames * fw + (frames - 1) * gap, fh)
    assert im.mode == "RGBA", name
    assert im.size == size, f"{name} at {sc}x: {im.size} != {size}"
    alpha = im.getchannel("A")
    for i in range(frames):
        x = i * (fw + gap)
        assert alpha.crop((x, 0, x + fw, fh)).getextrema()[1] > 0, f"{name} frame {i} is blank"
        if i + 1 < frames:
            assert alpha.crop((x + fw, 0, x + fw + gap, fh)).getextrema() == (0, 0), \
                f"{name}: the gap after frame {i} is not clear"


def main():
    only = set(sys.argv[1:])
    made = []
    for name, (draw, frame, frames) in PICTURES.items():
        if only and name not in only:
            continue
        for sc, folder in SCALES.items():
            im = draw(sc)
            check(name, im, frame, frames, sc)
            made.append((folder, name, im))
    name, draw, size = ICON_FILE
    if not only or name in only:
        im = draw()
        assert im.size == size, name
        made.append((OUT, name, im))
    for folder in SCALES.values():
        os.makedirs(folder, exist_ok=True)
    for folder, name, im in made:
        im.save(os.path.join(folder, name), "PNG", optimize=True)
        print(f"{os.path.relpath(os.path.join(folder, name), OUT):24} {im.size[0]}x{im.size[1]}")


if __name__ == "__main__":
    main()
