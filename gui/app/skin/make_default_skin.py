#!/usr/bin/env python3
"""Makes the default skin's pictures and colours at build time.

    make_default_skin.py <skin folder> [--theme <icon theme folder>] [--strip <folder>] [--sounds <folder>]
                         [--faces <folder>] [--emap <folder>]

Pictures that have a meaning come from Debian's breeze-icon-theme (LGPL-3+): each is one row of
PICTURES below, naming the theme icon, the picture's size, its colour role and how it is laid out.
Each row becomes a small SVG that embeds the theme icon, recoloured, and rsvg-convert renders it.
The split grids, the PTZ pad's arrows, the status marks and the Tarvo logo are drawn here, because
no theme icon fits.
skin.xml is written from PALETTE, so the pictures and the colour roles are one scheme; style.ss
is kept by hand beside this script and uses those names. The theme's copyright file is installed
beside the skin. --strip writes the video window's strip pictures (Qt resources of the live view);
--sounds writes the alarm sounds. --faces writes the sixteen face attribute pictures (0000.png to
1111.png: gender, glasses, hat, mask), drawn here. --emap writes the e-map's pictures (Qt
resources of gui/emap).
"""
import argparse
import concurrent.futures
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

# One scheme: a light surface, one accent, dark text; status colours for the device states.
PALETTE = {
    "text": "#1f2a36",
    "muted": "#8593a3",
    "surface": "#f4f6f9",
    "panel": "#ffffff",
    "caption": "#e4eaf1",
    "caption_end": "#d3dce7",
    "border": "#b7c2cf",
    "dark_border": "#7d8b9b",
    "accent": "#2f6fa8",
    "accent_light": "#5b9bd5",
    "accent_dark": "#245a87",
    "positive": "#2e8b57",
    "negative": "#c0392b",
    "warning": "#d08a2c",
    "on_dark": "#eef2f6",
    "video": "#2b2f35",
    # Faces of tool buttons and their states; what disabled controls and a selection in a view
    # without focus show. Text on each keeps well above 3:1 (the disabled text too, lighter).
    "button": "#e6ecf2",
    "button_hover": "#d8e5f2",
    "button_down": "#c3d5e8",
    "disabled_back": "#eef1f4",
    "disabled_text": "#6f7b89",
    "disabled_border": "#cfd6de",
    "idle_selection": "#cddcec",
}

# skin.xml: colour name -> palette entry (or a literal for the recording kinds of the time lines).
# The style sheet replaces names as plain text in sorted order, so no name may begin another one.
SKIN_COLOURS = [
    ("#StaticText", "text"), ("#ButtonText", "text"), ("#Border", "border"), ("#DarkBorder", "dark_border"),
    ("#TitleTextColor", "text"), ("#TitleBackBegin", "caption"), ("#TitleBackEnd", "caption_end"),
    ("#MainTitleBackBegin", "caption"), ("#MainTitleBackEnd", "caption_end"),
    ("#RecordMannal", "warning"), ("#RecordRegular", "positive"), ("#RecordMotion", "#c9b237"),
    ("#RecordIOAlarm", "negative"), ("#LoginTitleBackBegin", "caption"), ("#LoginTitleBackEnd", "caption_end"),
    ("#LoginTitlePartBack", "accent"), ("#LoginBack", "surface"), ("#VideoWidgetSelected", "accent_light"),
    ("#VideoWidgetUnSelected", "video"), ("#WindowBack", "surface"), ("#PanelBack", "panel"),
    ("#Accent", "accent"), ("#LightAccent", "accent_light"), ("#DeepAccent", "accent_dark"),
    ("#Muted", "muted"), ("#OnAccent", "panel"), ("#ButtonFace", "button"), ("#ButtonHover", "button_hover"),
    ("#ButtonDown", "button_down"), ("#DisabledBack", "disabled_back"), ("#DisabledText", "disabled_text"),
    ("#DisabledLine", "disabled_border"), ("#IdleSelection", "idle_selection"),
]

FONT = "Noto Sans"

# The name table: skin file -> (theme icon, size, colour role, layout, badge).
#   layout "tile": a home button, a rounded tile in the accent with the icon in white; its
#                  _hover and _pressed pictures lighten and darken the tile.
#   layout "glyph": the icon alone on a transparent ground, in the colour role.
#   badge: None, a theme icon name (drawn small on a white disc) or a drawn status mark
#          ("play", "off", "on", "stop"). The theme draws settings as sliders (it has no gear), so
#          "configure" stands for the settings of the device, the alarms and the system.
HOME = 60
TREE = 24
BUTTON = 24
PLAYER = 40
PICTURES = [
    # Home page: one per function page.
    ("buttons/Home", "go-home", HOME, "accent", "tile", None),
    ("buttons/Monitor", "camera-video", HOME, "accent", "tile", None),
    ("buttons/PlayBack", "folder-videos", HOME, "accent", "tile", "play"),
    ("buttons/DeviceManager", "view-list-details", HOME, "accent", "tile", "camera-video"),
    ("buttons/RecordSettings", "media-record", HOME, "accent", "tile", "clock"),
    ("buttons/Log", "view-calendar-list", HOME, "accent", "tile", None),
    ("buttons/AlarmInfo", "notifications", HOME, "accent", "tile", None),
    ("buttons/DeviceConfig", "camera-video", HOME, "accent", "tile", "configure"),
    ("buttons/AlarmConfig", "notifications", HOME, "accent", "tile", "configure"),
    ("buttons/TourConfig", "view-refresh", HOME, "accent", "tile", None),
    ("buttons/UserManager", "system-users", HOME, "accent", "tile", None),
    ("buttons/SystemConfig", "configure", HOME, "accent", "tile", None),
    ("buttons/Map", "mark-location", HOME, "accent", "tile", None),
    ("buttons/decoder", "video-television", HOME, "accent", "tile", "view-list-icons"),
    ("buttons/Backup", "document-save", HOME, "accent", "tile", None),
    ("buttons/BatchUpgrade", "system-upgrade", HOME, "accent", "tile", None),
    # Title bars and the tab strip.
    # Device configuration panel: one per configuration function ("SystemConfig" and
    # "RecordSettings" are the home page's).
    ("buttons/Network", "network-wired", HOME, "accent", "tile", None),
    ("buttons/EncodeConfig", "video-x-generic", HOME, "accent", "tile", "configure"),
    ("buttons/CameraParam", "camera-photo", HOME, "accent", "tile", None),
    ("buttons/OutputMode", "insert-text", HOME, "accent", "tile", None),
    ("buttons/PTZConfig", "transform-move", HOME, "accent", "tile", None),
    ("buttons/ChannelManager", "view-list-tree", HOME, "accent", "tile", None),
    ("buttons/ToolManager", "tools", HOME, "accent", "tile", None),
    ("buttons/VersionInfo", "help-about", HOME, "accent", "tile", None),
    ("buttons/ExceptionHandling", "dialog-warning", HOME, "accent", "tile", None),
    ("buttons/VideoDetect", "view-visible", HOME, "accent", "tile", None),
    ("buttons/AlarmInOut", "notifications", HOME, "accent", "tile", "on"),
    ("buttons/DiskManager", "drive-harddisk", HOME, "accent", "tile", None),
    ("buttons/Pictures", "folder-pictures", HOME, "accent", "tile", None),
    ("buttons/sys_min", "window-minimize", BUTTON, "text", "glyph", None),
    ("buttons/sys_max", "window-maximize", BUTTON, "text", "glyph", None),
    ("buttons/sys_normal", "window-restore", BUTTON, "text", "glyph", None),
    ("buttons/sys_cls", "window-close", BUTTON, "text", "glyph", None),
    ("buttons/skin", "color-management", BUTTON, "text", "glyph", None),
    ("buttons/update", "download", BUTTON, "text", "glyph", None),
    ("buttons/arrowdown", "arrow-down", BUTTON, "text", "glyph", None),
    # PTZ panel.
    ("buttons/preset_jump", "go-jump", BUTTON, "text", "glyph", None),
    ("buttons/plus", "list-add", BUTTON, "text", "glyph", None),
    ("buttons/reduce", "list-remove", BUTTON, "text", "glyph", None),
    ("buttons/ptz_start", "media-playback-start", BUTTON, "positive", "glyph", None),
    ("buttons/ptz_stop", "media-playback-stop", BUTTON, "negative", "glyph", None),
    ("buttons/config", "configure", BUTTON, "text", "glyph", None),
    ("icons/image_narrow", "zoom-out", TREE, "text", "glyph", None),
    ("icons/image_enlarg", "zoom-in", TREE, "text", "glyph", None),
    ("icons/iris_narrow", "brightness-low", TREE, "text", "glyph", None),
    ("icons/iris_enlarg", "brightness-high", TREE, "text", "glyph", None),
    ("icons/focus_narrow", "list-remove", TREE, "text", "glyph", None),
    ("icons/focus_enlarg", "list-add", TREE, "text", "glyph", None),
    ("icons/extend", "arrow-down-double", TREE, "text", "glyph", None),
    # Live view tool bar.
    ("buttons/StartTour", "media-playlist-repeat", BUTTON, "text", "glyph", "play"),
    ("buttons/StopTour", "media-playlist-repeat", BUTTON, "text", "glyph", "stop"),
    ("buttons/StartRecordAll", "media-record", BUTTON, "negative", "glyph", None),
    ("buttons/StopRecordAll", "media-playback-stop", BUTTON, "negative", "glyph", None),
    ("buttons/MaximazeWindow", "view-fullscreen", BUTTON, "text", "glyph", None),
    ("buttons/SaveView", "document-save", BUTTON, "text", "glyph", None),
    ("icons/PanelLeftArrow", "arrow-left", TREE, "text", "glyph", None),
    ("icons/PanelRightArrow", "arrow-right", TREE, "text", "glyph", None),
    ("icons/PanelDownArrow", "arrow-down", TREE, "text", "glyph", None),
    ("icons/PanelUpArrow", "arrow-up", TREE, "text", "glyph", None),
    # Playback tool panel: a local file, slow, play or pause, fast, stop; greyed when disabled.
    ("buttons/OpenFile", "document-open", PLAYER, "text", "glyph", None),
    ("buttons/SlowNormal", "media-seek-backward", PLAYER, "text", "glyph", None),
    ("buttons/SlowDisabled", "media-seek-backward", PLAYER, "border", "glyph", None),
    ("buttons/PlayNormal", "media-playback-start", PLAYER, "accent", "glyph", None),
    ("buttons/PauseNormal", "media-playback-pause", PLAYER, "accent", "glyph", None),
    ("buttons/FastNormal", "media-seek-forward", PLAYER, "text", "glyph", None),
    ("buttons/FastDisabled", "media-seek-forward", PLAYER, "border", "glyph", None),
    ("buttons/StopNormal", "media-playback-stop", PLAYER, "negative", "glyph", None),
    ("buttons/StopDisabled", "media-playback-stop", PLAYER, "border", "glyph", None),
    # Device tree: online, offline and playing cameras and recorders, groups and saved views.
    ("icons/IPC_Connected", "camera-video", TREE, "text", "glyph", "on"),
    ("icons/IPC_Disconnected", "camera-video", TREE, "muted", "glyph", "off"),
    ("icons/IPC_RealPlayed", "camera-video", TREE, "accent", "glyph", "play"),
    ("icons/DVR_Connected", "network-server", TREE, "text", "glyph", "on"),
    ("icons/DVR_Disconnected", "network-server", TREE, "muted", "glyph", "off"),
    ("icons/Channel_Connected", "camera-video", TREE, "accent", "glyph", "play"),
    ("icons/Channel_Disconnected", "camera-video", TREE, "text", "glyph", None),
    ("icons/Group", "folder", TREE, "text", "glyph", None),
    ("icons/View", "view-list-icons", TREE, "text", "glyph", None),
    # The record list's row buttons: download, download a span, go to the file, cancel.
    ("icons/download", "download", TREE, "accent", "glyph", None),
    ("icons/TimeDownload", "download-later", TREE, "accent", "glyph", None),
    ("icons/flag", "flag", TREE, "positive", "glyph", None),
    ("icons/delete", "edit-delete", TREE, "negative", "glyph", None),
    # The device manager's row buttons: edit the device, and the mark of a cloud account's device.
    ("icons/edit", "document-edit", TREE, "accent", "glyph", None),
    ("icons/cloud", "folder-cloud", TREE, "accent", "glyph", None),
    # The client accounts' cards: administrator and operator, remove, and the logged-in mark.
    ("buttons/user_admin", "im-user", 80, "accent", "glyph", "security-high"),
    ("buttons/user_operator", "im-user", 80, "text", "glyph", None),
    ("buttons/removeUser", "list-remove-user", 20, "negative", "glyph", None),
    ("buttons/checked", "checkmark", BUTTON, "positive", "glyph", None),
    # The alarm link panel's row delete button.
    ("buttons/tab_close", "tab-close", BUTTON, "negative", "glyph", None),
    # The TV wall's scheme bar: save, save as, add a tour plan.
    ("icon/PreProgramSave", "document-save", 42, "accent", "glyph", None),
    ("icon/PreProgramResave", "document-save-as", 42, "accent", "glyph", None),
    ("icon/AddTourPlan", "media-playlist-append", 42, "accent", "glyph", None),
    # The e-map: the maps in the map tree (its labels' remove mark is "buttons/tab_close").
    ("icons/map", "mark-location", TREE, "accent", "glyph", None),
]
# A running download of a span: a dial filled in sixteen steps (icons/TimeDownload1 .. 16).
TIME_DOWNLOAD_STEPS = 16

# The video window's strip (Qt resources of the live view): name -> (theme icon, colour role, badge).
STRIP = 20
STRIP_PICTURES = [
    ("close", "window-close", "on_dark", None),
    ("stop", "media-playback-stop", "on_dark", None),
    ("snapshot", "camera-photo", "on_dark", None),
    ("snapshot2", "camera-photo", "lit", None),
    ("unrecord", "media-record", "flat:on_dark", None),
    ("record", "media-record", "negative", None),
    ("unaudio", "audio-volume-muted", "on_dark", None),
    ("audio", "audio-volume-high", "lit", None),
    ("ptz", "transform-move", "on_dark", None),
    ("ptz2", "transform-move", "lit", None),
    ("color", "color-management", "on_dark", None),
    ("color2", "color-management", "lit", None),
    ("configIcon", "configure", "on_dark", None),
]

# The e-map's pictures (Qt resources of gui/emap): the view's panel, 16 x 16, and the labels' icons
# on a map: name -> (theme icon, colour role). The slider's groove and handle and the thumbnail's
# fold button are drawn (emap_drawn_svgs).
EMAP = 16
EMAP_PICTURES = [
    ("up", "arrow-up", "accent"),
    ("down", "arrow-down", "accent"),
    ("left", "arrow-left", "accent"),
    ("right", "arrow-right", "accent"),
    ("larger", "zoom-in", "accent"),
    ("smaller", "zoom-out", "accent"),
    ("map_camera", "camera-video", "on_dark"),
    ("map_Alarm", "notifications", "on_dark"),
    ("map", "mark-location", "on_dark"),
]

# Split buttons draw their grid: count -> (columns, rows, big cells as (column, row, span)).
SPLITS = {
    1: (1, 1, []), 4: (2, 2, []), 6: (3, 3, [(0, 0, 2)]), 8: (4, 4, [(0, 0, 3)]), 9: (3, 3, []),
    13: (4, 4, [(1, 1, 2)]), 16: (4, 4, []), 20: (5, 4, []), 25: (5, 5, []), 36: (6, 6, []), 64: (8, 8, []),
}
SPLIT_SIZE = (30, 26)

# The PTZ pad: eight wedges lie on top of each other, each button showing a picture of the whole
# pad with only its own arrow, placed in its wedge. Centre (46, 46); the wedges run from radius 20
# to 46; angles clockwise from the top.
PAD_SIZE = (94, 91)
PAD_ARROWS = [("up", 0), ("rightup", 45), ("right", 90), ("rightdown", 135), ("down", 180), ("leftdown", 225),
              ("left", 270), ("leftup", 315)]

CATEGORIES = ["actions", "devices", "status", "places", "apps", "preferences", "mimetypes"]
THEME_TEXT_COLOURS = ["#232629", "#232627", "#31363b"]


def colour(role):
    return PALETTE.get(role, role)


def mix(a, b, t):
    a, b = colour(a), colour(b)
    ca = [int(a[i:i + 2], 16) for i in (1, 3, 5)]
    cb = [int(b[i:i + 2], 16) for i in (1, 3, 5)]
    return "#" + "".join("%02x" % round(x + (y - x) * t) for x, y in zip(ca, cb))


class Theme:
    def __init__(self, root):
        self.root = root
        self.embedded = 0

    def path(self, name):
        for size in ("22", "32", "16", "24"):
            for category in CATEGORIES:
                candidate = os.path.join(self.root, category, size, name + ".svg")
                if os.path.isfile(candidate):
                    return candidate
        raise SystemExit("make_default_skin: the icon theme has no icon %r (is breeze-icon-theme installed?)" % name)

    def embed(self, name, x, y, size, fill, flat=False, halo=None):
        """The theme icon as an SVG element placed at (x, y), size x size, drawn in one colour; the
        few icons with colours of their own (a red record dot, a colour wheel) keep them unless flat."""
        with open(self.path(name), encoding="utf-8") as f:
            text = f.read()
        text = re.sub(r"<\?xml.*?\?>|<!DOCTYPE.*?>|<!--.*?-->", "", text, flags=re.S)
        # The theme colours its icons through a style sheet class; one flat colour replaces it.
        text = re.sub(r"<style.*?</style>", "", text, flags=re.S)
        text = text.replace("currentColor", fill)
        for c in THEME_TEXT_COLOURS:
            text = re.sub(re.escape(c), fill, text, flags=re.I)
        if flat:
            text = re.sub(r"#[0-9a-fA-F]{6}\b|#[0-9a-fA-F]{3}\b", fill, text)
        if halo:
            # An outline round every shape: the shapes' own "no stroke" gives way to the group's.
            text = re.sub(r"stroke:none;?", "", text)
        self.embedded += 1
        prefix = "i%d_" % self.embedded
        text = re.sub(r'\bid="', 'id="' + prefix, text)
        text = text.replace("url(#", "url(#" + prefix).replace('href="#', 'href="#' + prefix)
        match = re.search(r"<svg\b([^>]*)>", text)
        attrs = match.group(1)
        view = re.search(r'viewBox="([^"]*)"', attrs)
        if not view:
            w = re.search(r'\bwidth="([\d.]+)', attrs)
            h = re.search(r'\bheight="([\d.]+)', attrs)
            view_box = "0 0 %s %s" % (w.group(1) if w else "22", h.group(1) if h else "22")
        else:
            view_box = view.group(1)
        attrs = re.sub(r'\s(width|height|x|y|viewBox)="[^"]*"', "", attrs)
        root = '<svg%s x="%g" y="%g" width="%g" height="%g" viewBox="%s">' % (attrs, x, y, size, size, view_box)
        text = text[:match.start()] + root + text[match.end():]
        if halo:
            text = '<g stroke="%s" stroke-width="2" stroke-linejoin="round">%s</g>' % (halo, text)
        return text


def svg_document(width, height, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="%d" height="%d" viewBox="0 0 %d %d">%s</svg>' % (width, height, width, height, body))


def status_mark(kind, cx, cy, r):
    """A drawn status mark on a disc: playing, offline, online, stopped."""
    fills = {"play": "accent", "off": "negative", "on": "positive", "stop": "negative"}
    body = '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="#ffffff" stroke-width="%g"/>' % (
        cx, cy, r, colour(fills[kind]), r * 0.25)
    s = r * 0.45
    if kind == "play":
        body += '<path d="M%g %gL%g %gL%g %gz" fill="#ffffff"/>' % (
            cx - s * 0.7, cy - s, cx + s, cy, cx - s * 0.7, cy + s)
    elif kind == "off":
        body += '<path d="M%g %gL%g %gM%g %gL%g %g" stroke="#ffffff" stroke-width="%g" stroke-linecap="round"/>' % (
            cx - s, cy - s, cx + s, cy + s, cx + s, cy - s, cx - s, cy + s, r * 0.32)
    elif kind == "on":
        body += '<path d="M%g %gL%g %gL%g %g" fill="none" stroke="#ffffff" stroke-width="%g" ' \
                'stroke-linecap="round" stroke-linejoin="round"/>' % (
                    cx - s, cy, cx - s * 0.2, cy + s * 0.8, cx + s, cy - s * 0.7, r * 0.3)
    elif kind == "stop":
        body += '<rect x="%g" y="%g" width="%g" height="%g" fill="#ffffff"/>' % (cx - s * 0.8, cy - s * 0.8,
                                                                               s * 1.6, s * 1.6)
    return body


def badge(theme, kind, cx, cy, r, fill):
    if kind in ("play", "off", "on", "stop"):
        return status_mark(kind, cx, cy, r)
    body = '<circle cx="%g" cy="%g" r="%g" fill="#ffffff" stroke="%s" stroke-width="%g"/>' % (
        cx, cy, r, colour(fill), max(1.0, r * 0.12))
    inner = r * 1.3
    return body + theme.embed(kind, cx - inner / 2, cy - inner / 2, inner, colour(fill))


def tile_svg(theme, icon, extra, state):
    ground = {"normal": "accent", "hover": mix("accent", "#ffffff", 0.2), "pressed": "accent_dark"}[state]
    s = HOME
    body = '<rect x="1" y="1" width="%d" height="%d" rx="11" fill="%s"/>' % (s - 2, s - 2, colour(ground))
    body += '<rect x="1.5" y="1.5" width="%d" height="%d" rx="10.5" fill="none" stroke="#ffffff" ' \
            'stroke-opacity="0.25"/>' % (s - 3, s - 3)
    if extra:
        body += theme.embed(icon, 9, 9, 34, "#ffffff")
        body += badge(theme, extra, 43, 43, 12, "accent_dark")
    else:
        body += theme.embed(icon, 12, 12, 36, "#ffffff")
    return svg_document(s, s, body)


def glyph_svg(theme, icon, size, role, extra):
    """role: a palette colour; "flat:<colour>" forces one colour on an icon with colours of its own;
    "lit" draws the icon white on an accent square (a button that is on)."""
    if role == "lit":
        body = '<rect x="0" y="0" width="%d" height="%d" rx="3" fill="%s"/>' % (size, size, colour("accent"))
        return svg_document(size, size, body + theme.embed(icon, 2, 2, size - 4, "#ffffff"))
    flat = role.startswith("flat:")
    role = role[5:] if flat else role
    body = ""
    if role == "on_dark":
        # Light glyphs are made for the dark video strip; a dark outline keeps them readable where
        # the same pictures sit on a light bar (the grid tool bar).
        body = theme.embed(icon, 1, 1, size - 2, colour("video"), flat=True, halo=colour("video"))
    if not extra:
        inset = 1 if body else 0
        return svg_document(size, size, body + theme.embed(icon, inset, inset, size - 2 * inset, colour(role), flat))
    body = theme.embed(icon, 0, 0, size * 0.86, colour(role))
    body += badge(theme, extra, size * 0.72, size * 0.72, size * 0.26, role)
    return svg_document(size, size, body)


def split_svg(count, pressed=False):
    columns, rows, big = SPLITS[count]
    w, h = SPLIT_SIZE
    x0, y0, gw, gh = 3.5, 3.5, w - 7, h - 7
    cw, ch = gw / columns, gh / rows
    covered = set()
    for c, r, span in big:
        covered |= {(c + i, r + j) for i in range(span) for j in range(span)}
    body = '<rect x="%g" y="%g" width="%g" height="%g" rx="1.5" fill="%s" stroke="%s"/>' % (
        x0, y0, gw, gh, colour("panel"), colour("text"))
    lines = []
    # A line between two cells is drawn unless both lie in the same big cell.
    for c in range(columns):
        for r in range(rows):
            if c + 1 < columns and not same_big(big, (c, r), (c + 1, r)):
                x = x0 + (c + 1) * cw
                lines.append("M%g %gV%g" % (x, y0 + r * ch, y0 + (r + 1) * ch))
            if r + 1 < rows and not same_big(big, (c, r), (c, r + 1)):
                y = y0 + (r + 1) * ch
                lines.append("M%g %gH%g" % (x0 + c * cw, y, x0 + (c + 1) * cw))
    if lines:
        body += '<path d="%s" stroke="%s" stroke-width="%g" fill="none"/>' % (
            "".join(lines), colour("accent"), 1.0 if columns <= 5 else 0.8)
    return svg_document(w, h, body)


def same_big(big, a, b):
    for c, r, span in big:
        inside = [c <= p[0] < c + span and r <= p[1] < r + span for p in (a, b)]
        if all(inside):
            return True
    return False


def pad_arrow_svg(degrees):
    a = math.radians(degrees)
    out = (math.sin(a), -math.cos(a))
    side = (math.cos(a), math.sin(a))

    def at(radius, offset):
        return (46 + radius * out[0] + offset * side[0], 46 + radius * out[1] + offset * side[1])

    points = [at(40, 0), at(28, 8), at(28, -8)]
    body = '<path d="M%g %gL%g %gL%g %gz" fill="%s" stroke="%s" stroke-linejoin="round" stroke-width="2"/>' % (
        points[0] + points[1] + points[2] + (colour("text"), colour("text")))
    return svg_document(PAD_SIZE[0], PAD_SIZE[1], body)


def progress_svg(step, size=24):
    """A ring with the share step / TIME_DOWNLOAD_STEPS of it filled as a pie, from the top clockwise."""
    c, r = size / 2, size / 2 - 2
    body = '<circle cx="%g" cy="%g" r="%g" fill="%s" stroke="%s" stroke-width="1.5"/>' % (
        c, c, r, colour("panel"), colour("accent"))
    if step >= TIME_DOWNLOAD_STEPS:
        body += '<circle cx="%g" cy="%g" r="%g" fill="%s"/>' % (c, c, r - 1.5, colour("accent"))
    else:
        a = 2 * math.pi * step / TIME_DOWNLOAD_STEPS
        x, y = c + (r - 1.5) * math.sin(a), c - (r - 1.5) * math.cos(a)
        body += '<path d="M%g %gL%g %gA%g %g 0 %d 1 %g %gz" fill="%s"/>' % (
            c, c, c, c - (r - 1.5), r - 1.5, r - 1.5, 1 if a > math.pi else 0, x, y, colour("accent"))
    return svg_document(size, size, body)


def mark_svg(size):
    """The program's mark: an accent rounded square holding a lens."""
    r = size / 2
    return ('<rect x="0" y="0" width="%g" height="%g" rx="%g" fill="%s"/>'
            '<circle cx="%g" cy="%g" r="%g" fill="none" stroke="#ffffff" stroke-width="%g"/>'
            '<circle cx="%g" cy="%g" r="%g" fill="#ffffff"/>'
            '<circle cx="%g" cy="%g" r="%g" fill="%s"/>') % (
        size, size, size * 0.22, colour("accent"), r, r, size * 0.28, size * 0.09, r, r, size * 0.12,
        r + size * 0.2, r - size * 0.2, size * 0.06, colour("accent_light"))


def logo_svg(width, height):
    """The wordmark: the mark, then the name."""
    mark = height * 0.8
    top = (height - mark) / 2
    body = '<g transform="translate(%g %g)">%s</g>' % (top + 2, top, mark_svg(mark))
    body += ('<text x="%g" y="%g" font-family="%s" font-weight="bold" font-size="%g" fill="%s" '
             'letter-spacing="0.5">Tarvo</text>') % (mark + top + 10, height * 0.72, FONT, height * 0.6,
                                                     colour("accent_dark"))
    return svg_document(width, height, body)


FACE = 75


def face_svg(male, glasses, hat, mask):
    """A face attribute picture: a head on a ground coloured by gender (short hair for male, long
    for female), with glasses, a hat and a mask drawn when their attribute is set."""
    s = FACE
    ground = mix("accent_light", "#ffffff", 0.55) if male else mix("negative", "#ffffff", 0.7)
    hair = "#4a3b2f"
    body = '<rect x="1" y="1" width="%d" height="%d" rx="8" fill="%s"/>' % (s - 2, s - 2, ground)
    if not male:
        body += '<path d="M16 40Q14 14 37.5 12Q61 14 59 40L62 68H13z" fill="%s"/>' % hair
    body += '<path d="M14 74Q16 56 37.5 54Q59 56 61 74z" fill="%s"/>' % colour("accent_dark")
    body += '<ellipse cx="37.5" cy="36" rx="15" ry="18" fill="#f1c9a5"/>'
    if male:
        body += '<path d="M22 32Q22 16 37.5 16Q53 16 53 32Q46 24 37.5 24Q29 24 22 32z" fill="%s"/>' % hair
    body += '<circle cx="31.5" cy="35" r="1.8" fill="%s"/><circle cx="43.5" cy="35" r="1.8" fill="%s"/>' % (
        colour("text"), colour("text"))
    if mask:
        body += '<path d="M24 40H51V47Q37.5 56 24 47z" fill="#ffffff" stroke="%s" stroke-width="1"/>' % colour("muted")
    else:
        body += '<path d="M32 45Q37.5 49 43 45" fill="none" stroke="%s" stroke-width="1.5"/>' % colour("text")
    if glasses:
        body += ('<g fill="none" stroke="%s" stroke-width="1.8"><circle cx="31" cy="35" r="5"/>'
                 '<circle cx="44" cy="35" r="5"/><path d="M36 35H39M26 34H22M49 34H53"/></g>') % colour("text")
    if hat:
        body += '<path d="M14 22H61V25H14z" fill="%s"/><path d="M22 22Q22 6 37.5 6Q53 6 53 22z" fill="%s"/>' % (
            colour("accent_dark"), colour("accent"))
    return svg_document(s, s, body)


def face_jobs(folder):
    jobs = []
    for code in range(16):
        bits = [(code >> (3 - i)) & 1 for i in range(4)]
        name = "".join(str(b) for b in bits) + ".png"
        jobs.append((face_svg(*bits), os.path.join(folder, name)))
    return jobs


def tip_back_svg(width, height):
    """The face pop-up's ground: a rounded panel; the corners outside it are transparent."""
    return svg_document(width, height, '<rect x="0.5" y="0.5" width="%g" height="%g" rx="9" fill="%s" '
                                       'stroke="%s"/>' % (width - 1, height - 1, colour("panel"), colour("border")))


def emap_drawn_svgs():
    """The zoom slider's groove (10 x 125) and handle (20 x 9), and the thumbnail's fold button
    (15 x 15): "topleft" unfolds the folded overview, "bottomright" folds it."""
    groove = '<rect x="3" y="0.5" width="4" height="124" rx="2" fill="%s" stroke="%s"/>' % (
        colour("panel"), colour("accent"))
    block = '<rect x="0.5" y="0.5" width="19" height="8" rx="2" fill="%s" stroke="%s"/>' % (
        colour("accent"), colour("accent_dark"))
    corner = '<rect x="0" y="0" width="15" height="15" rx="2" fill="%s"/>' % colour("panel")
    top_left = corner + '<path d="M3 3H11L3 11z" fill="%s"/>' % colour("accent")
    bottom_right = corner + '<path d="M12 12H4L12 4z" fill="%s"/>' % colour("accent")
    return [("groove", svg_document(10, 125, groove)), ("block", svg_document(20, 9, block)),
            ("topleft", svg_document(15, 15, top_left)), ("bottomright", svg_document(15, 15, bottom_right))]


def render(jobs, workdir):
    """jobs: list of (svg text, output png). One rsvg-convert per picture."""
    def one(numbered):
        i, (svg, out) = numbered
        source = os.path.join(workdir, "%d.svg" % i)
        with open(source, "w", encoding="utf-8") as f:
            f.write(svg)
        os.makedirs(os.path.dirname(out), exist_ok=True)
        subprocess.run(["rsvg-convert", "--format", "png", "--output", out, source], check=True)

    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        list(pool.map(one, enumerate(jobs)))


def skin_xml():
    lines = ['<?xml version="1.0" encoding="UTF-8"?>', "<!-- Written by make_default_skin.py from its palette. -->",
             '<Skin name="default">', "  <Color>"]
    for name, role in SKIN_COLOURS:
        lines.append('    <Item name="%s" value="%s"/>' % (name, colour(role)))
    lines += ["  </Color>", "</Skin>", ""]
    return "\n".join(lines)


def lzw_literal_codes(pixels):
    """GIF image data using only literal codes: a clear code every 254 pixels keeps codes 9 bits."""
    codes = []
    for i, p in enumerate(pixels):
        if i % 254 == 0:
            codes.append(256)
        codes.append(p)
    codes.append(257)
    out, acc, bits = bytearray(), 0, 0
    for c in codes:
        acc |= c << bits
        bits += 9
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray([8])
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks.append(len(part))
        blocks.extend(part)
    blocks.append(0)
    return bytes(blocks)


def gif(path, size, frames, lit_colour):
    """A ring whose lit arc runs round; palette from the skin's surface to the given colour."""
    ground = [int(colour("surface")[i:i + 2], 16) for i in (1, 3, 5)]
    lit = [int(colour(lit_colour)[i:i + 2], 16) for i in (1, 3, 5)]
    palette = bytearray()
    for i in range(256):
        palette.extend(round(g + (l - g) * i / 255) for g, l in zip(ground, lit))
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", size, size, 0xF7, 0, 0) + palette)
    data.extend(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")
    for frame in range(frames):
        data.extend(b"\x21\xF9\x04\x00" + struct.pack("<H", 10) + b"\x00\x00")
        data.extend(b"\x2C" + struct.pack("<HHHHB", 0, 0, size, size, 0))
        angle = 2 * math.pi * frame / frames
        pixels = []
        for y in range(size):
            for x in range(size):
                u, v = x - size / 2, y - size / 2
                ring = abs(math.hypot(u, v) - size / 3) < size / 12
                a = math.atan2(v, u)
                lit_here = ring and math.cos(a - angle) > 0.7
                pixels.append(255 if lit_here else (70 if ring else 0))
        data.extend(lzw_literal_codes(pixels))
    data.append(0x3B)
    with open(path, "wb") as f:
        f.write(data)


def tone(path, frequency):
    rate = 8000
    frames = bytearray()
    for i in range(rate // 2):
        envelope = min(1.0, i / 200, (rate // 2 - i) / 200)
        frames.extend(struct.pack("<h", int(12000 * envelope * math.sin(2 * math.pi * frequency * i / rate))))
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


SOUNDS = {"lost.wav": 440, "outAlarm.wav": 660, "motion.wav": 880, "cover.wav": 550}
LICENCE_FILES = [("/usr/share/doc/breeze-icon-theme/copyright", "breeze-icon-theme.copyright"),
                 ("/usr/share/common-licenses/LGPL-3", "LGPL-3")]


def skin_jobs(theme, skin):
    jobs = []
    for name, icon, size, role, layout, extra in PICTURES:
        out = os.path.join(skin, name)
        if layout == "tile":
            jobs.append((tile_svg(theme, icon, extra, "normal"), out + ".png"))
            jobs.append((tile_svg(theme, icon, extra, "hover"), out + "_hover.png"))
            jobs.append((tile_svg(theme, icon, extra, "pressed"), out + "_pressed.png"))
        else:
            jobs.append((glyph_svg(theme, icon, size, role, extra), out + ".png"))
    for count in SPLITS:
        jobs.append((split_svg(count), os.path.join(skin, "buttons", "split%d.png" % count)))
    for step in range(1, TIME_DOWNLOAD_STEPS + 1):
        jobs.append((progress_svg(step), os.path.join(skin, "icons", "TimeDownload%d.png" % step)))
    for name, degrees in PAD_ARROWS:
        jobs.append((pad_arrow_svg(degrees), os.path.join(skin, "buttons", "ptz_%s.png" % name)))
    jobs.append((tip_back_svg(110, 80), os.path.join(skin, "image", "Loading.png")))
    jobs.append((logo_svg(160, 40), os.path.join(skin, "logos", "logo_top_main.png")))
    jobs.append((logo_svg(156, 54), os.path.join(skin, "logos", "logo_top_login.png")))
    jobs.append((svg_document(64, 64, mark_svg(64)), os.path.join(skin, "icons", "tarvo.png")))
    camera = theme.embed("camera-video", 110, 70, 100, "#3b4552")
    jobs.append((svg_document(320, 240, '<rect width="320" height="240" fill="#1d2229"/>' + camera),
                 os.path.join(skin, "icons", "wnd_backgroud.png")))
    return jobs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("skin", nargs="?", help="the skin folder to write (skin/default of the build)")
    parser.add_argument("--theme", default="/usr/share/icons/breeze")
    parser.add_argument("--strip", help="folder for the video window's strip pictures")
    parser.add_argument("--sounds", help="folder for the alarm sounds")
    parser.add_argument("--faces", help="folder for the face attribute pictures")
    parser.add_argument("--emap", help="folder for the e-map's pictures")
    args = parser.parse_args()
    if shutil.which("rsvg-convert") is None:
        sys.exit("make_default_skin: rsvg-convert is missing (librsvg2-bin; make deps)")
    theme = Theme(args.theme)
    jobs = []
    if args.skin:
        for folder in ("icons", "buttons", "logos", "image"):
            os.makedirs(os.path.join(args.skin, folder), exist_ok=True)
        jobs += skin_jobs(theme, args.skin)
    if args.strip:
        for name, icon, role, extra in STRIP_PICTURES:
            jobs.append((glyph_svg(theme, icon, STRIP, role, extra), os.path.join(args.strip, name + ".png")))
    if args.faces:
        os.makedirs(args.faces, exist_ok=True)
        jobs += face_jobs(args.faces)
    if args.emap:
        for name, icon, role in EMAP_PICTURES:
            jobs.append((glyph_svg(theme, icon, EMAP, role, None), os.path.join(args.emap, name + ".png")))
        for name, svg in emap_drawn_svgs():
            jobs.append((svg, os.path.join(args.emap, name + ".png")))
    with tempfile.TemporaryDirectory() as workdir:
        render(jobs, workdir)
    if args.skin:
        with open(os.path.join(args.skin, "skin.xml"), "w", encoding="utf-8") as f:
            f.write(skin_xml())
        gif(os.path.join(args.skin, "image", "loading_124_124.gif"), 124, 8, "accent")
        gif(os.path.join(args.skin, "image", "alarmtip.gif"), 48, 4, "negative")
        for source, target in LICENCE_FILES:
            if os.path.isfile(source):
                shutil.copyfile(source, os.path.join(args.skin, target))
    if args.sounds:
        os.makedirs(args.sounds, exist_ok=True)
        for name, frequency in SOUNDS.items():
            tone(os.path.join(args.sounds, name), frequency)


if __name__ == "__main__":
    main()
