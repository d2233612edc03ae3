/*
 * Implements a one-level menu strip the kit draws above the game picture in a framed window. Each
 * top-level item in g_items is either a command or a parent holding a list. Mouse events from the
 * dispatcher move the hover and open or close the list. A click on an enabled leaf latches it
 * until TakeWindowMenuItemSelected takes it. Every visible change bumps g_version, and
 * RenderWindowMenu redraws its pixel buffers only when that version, the window width or the pixel
 * ratio changed. Boxes are in points and are scaled to pixels only when drawing.
 */
#include "kit/window_menu.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/default_font.h"
#include "kit/window_backend.h"

namespace kit {

namespace {

constexpr int kStripHeight = 22;  // points
constexpr int kRowHeight = 22;
constexpr int kFontSize = 13;
constexpr int kItemPadding = 10;  // each side of a top-level name
constexpr int kListPadding = 16;
constexpr int kListMinWidth = 96;

constexpr std::uint32_t kStripBack = 0xFFF0F0F0u;
constexpr std::uint32_t kStripLine = 0xFFC8C8C8u;
constexpr std::uint32_t kHoverBack = 0xFFCCE4F7u;
constexpr std::uint32_t kListBack = 0xFFFAFAFAu;
constexpr std::uint32_t kListFrame = 0xFF969696u;
constexpr std::uint32_t kTextColor = 0x000000u;
constexpr std::uint32_t kGreyColor = 0x8C8C8Cu;

// latched records a pick not yet taken by the engine; Latch lets only enabled items without
// children latch.
struct MenuItem {
    std::string name;
    bool enabled = true;
    bool latched = false;
    // Made only to hold children: it goes when its last child goes, so no
    // empty list stays on the strip.
    bool madeAsParent = false;
    std::vector<MenuItem> children;
};

std::vector<MenuItem> g_items;
int g_open = -1;        // top-level item whose list is open
int g_hoverTop = -1;    // top-level item under the pointer
int g_hoverChild = -1;  // row of the open list under the pointer
int g_takenButtons = 0; // buttons whose press the menu took
// Starts above g_renderedVersion's 0, so the first RenderWindowMenu always draws.
std::uint64_t g_version = 1;

// Pixels of the last rendering.
std::vector<std::uint32_t> g_stripPixels;
std::vector<std::uint32_t> g_listPixels;
std::uint64_t g_renderedVersion = 0;
int g_renderedWidth = -1;
double g_renderedRatio = 0.0;

CachedFont& MenuFont() {
    static CachedFont font("IPAGothic");
    return font;
}

// DrawName sets the shared font to a scaled size, so the unscaled size is set again before every
// measurement.
int MeasureName(const std::string& sjis) {
    CachedFont& f = MenuFont();
    f.SetPixelSize(kFontSize);
    return MeasureCodePoints(f, SjisToCodePoints(sjis));
}

struct Box {
    int x, y, w, h;
    bool Contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

bool StripShown() { return WindowMenuStripHeightFor(CurrentWindowSettings()) > 0; }

// Items sit left to right from x 2, each as wide as its name plus 10 points on each side. All
// earlier names are measured again on each call, so nothing cached goes stale after an add or
// delete.
Box TopBox(int index) {
    int x = 2;
    for (int i = 0; i < index; ++i) x += MeasureName(g_items[static_cast<std::size_t>(i)].name) + 2 * kItemPadding;
    return {x, 0, MeasureName(g_items[static_cast<std::size_t>(index)].name) + 2 * kItemPadding, kStripHeight};
}

// Hangs below the parent's box. It is at least 96 points wide, or the widest child name plus 16
// points on each side, with a one-point frame: three children give a height of 3 * 22 + 2 = 68.
Box ListBox(int top) {
    const MenuItem& parent = g_items[static_cast<std::size_t>(top)];
    int w = kListMinWidth;
    for (const MenuItem& c : parent.children) w = std::max(w, MeasureName(c.name) + 2 * kListPadding);
    Box t = TopBox(top);
    return {t.x, kStripHeight, w, static_cast<int>(parent.children.size()) * kRowHeight + 2};
}

Box RowBox(int top, int row) {
    Box l = ListBox(top);
    return {l.x + 1, l.y + 1 + row * kRowHeight, l.w - 2, kRowHeight};
}

// Finds an item by name: its top-level index and child index (-1 for the
// top-level item itself).
bool Find(std::string_view name, int* top, int* child) {
    for (std::size_t i = 0; i < g_items.size(); ++i) {
        if (g_items[i].name == name) {
            *top = static_cast<int>(i);
            *child = -1;
            return true;
        }
        for (std::size_t k = 0; k < g_items[i].children.size(); ++k) {
            if (g_items[i].children[k].name == name) {
                *top = static_cast<int>(i);
                *child = static_cast<int>(k);
                return true;
            }
        }
    }
    return false;
}

MenuItem* FindItem(std::string_view name) {
    int top = -1, child = -1;
    if (!Find(name, &top, &child)) return nullptr;
    MenuItem& t = g_items[static_cast<std::size_t>(top)];
    return child < 0 ? &t : &t.children[static_cast<std::size_t>(child)];
}

void Changed() { ++g_version; }

// The strip's height changes the window's; the layout follows.
void AfterStructureChange(bool wasShown) {
    if (g_open >= static_cast<int>(g_items.size())) g_open = -1;
    g_hoverTop = g_hoverChild = -1;
    Changed();
    if (wasShown != StripShown()) RefreshWindowLayout();
}

void Latch(MenuItem& item) {
    if (item.enabled && item.children.empty()) item.latched = true;
}

int TopAt(int x, int y) {
    if (y < 0 || y >= kStripHeight) return -1;
    for (std::size_t i = 0; i < g_items.size(); ++i)
        if (TopBox(static_cast<int>(i)).Contains(x, y)) return static_cast<int>(i);
    return -1;
}

int RowAt(int x, int y) {
    if (g_open < 0) return -1;
    const MenuItem& parent = g_items[static_cast<std::size_t>(g_open)];
    for (std::size_t r = 0; r < parent.children.size(); ++r)
        if (RowBox(g_open, static_cast<int>(r)).Contains(x, y)) return static_cast<int>(r);
    return -1;
}

// A press on the strip or on an open list; true when the menu took it.
bool Press(int x, int y) {
    if (g_open >= 0) {
        int row = RowAt(x, y);
        if (row >= 0) {
            Latch(g_items[static_cast<std::size_t>(g_open)].children[static_cast<std::size_t>(row)]);
            g_open = -1;
            Changed();
            return true;
        }
        if (y >= kStripHeight) {
            // A press outside an open list only closes it, as menus do.
            g_open = -1;
            Changed();
            return true;
        }
    }
    // With no list open, presses below the strip belong to the game.
    if (y < 0 || y >= kStripHeight) return false;
    int top = TopAt(x, y);
    if (top >= 0) {
        MenuItem& item = g_items[static_cast<std::size_t>(top)];
        if (!item.children.empty()) {
            g_open = (g_open == top || !item.enabled) ? -1 : top;
        } else {
            Latch(item);
            g_open = -1;
        }
    } else {
        g_open = -1;
    }
    Changed();
    return true;
}

void Hover(int x, int y) {
    int top = TopAt(x, y), row = RowAt(x, y);
    // Moving along the strip with a list open opens the list under the pointer.
    if (g_open >= 0 && top >= 0 && top != g_open && !g_items[static_cast<std::size_t>(top)].children.empty() &&
        g_items[static_cast<std::size_t>(top)].enabled) {
        g_open = top;
        row = -1;
        Changed();
    }
    if (top != g_hoverTop || row != g_hoverChild) {
        g_hoverTop = top;
        g_hoverChild = row;
        Changed();
    }
}

// Clips to the buffer, whose height comes from the vector's size divided by the pitch.
void Fill(std::vector<std::uint32_t>& px, int pitch, int x, int y, int w, int h, std::uint32_t c) {
    const int height = static_cast<int>(px.size()) / std::max(pitch, 1);
    const int x0 = std::max(x, 0), y0 = std::max(y, 0), x1 = std::min(x + w, pitch), y1 = std::min(y + h, height);
    for (int yy = y0; yy < y1; ++yy)
        std::fill(px.begin() + yy * pitch + x0, px.begin() + yy * pitch + x1, c);
}

// Points to output pixels, rounded: 22 points at ratio 1.5 give 33.
int Scaled(int points, double ratio) { return static_cast<int>(std::lround(points * ratio)); }

void DrawName(std::vector<std::uint32_t>& px, int pitch, const Box& box, int padding, double ratio,
              const std::string& name, bool enabled) {
    CachedFont& f = MenuFont();
    f.SetPixelSize(Scaled(kFontSize, ratio));
    const int height = static_cast<int>(px.size()) / std::max(pitch, 1);
    // The name is centred vertically using the line height of the font at its scaled size.
    const int ty = Scaled(box.y, ratio) + (Scaled(box.h, ratio) - f.LineHeight()) / 2;
    DrawCodePoints(f, {px.data(), pitch, height, pitch}, Scaled(box.x + padding, ratio), ty, SjisToCodePoints(name),
                   enabled ? kTextColor : kGreyColor);
}

// The strip spans the window's width with a one-pixel line at its bottom. The list starts as a
// block of frame colour whose inside is refilled one pixel in. The open parent is always
// highlighted, while hover highlights only enabled items.
void Render(int windowWidth, double ratio) {
    const int w = std::max(1, Scaled(windowWidth, ratio)), h = std::max(1, Scaled(kStripHeight, ratio));
    g_stripPixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kStripBack);
    Fill(g_stripPixels, w, 0, h - 1, w, 1, kStripLine);
    for (std::size_t i = 0; i < g_items.size(); ++i) {
        const MenuItem& item = g_items[i];
        Box b = TopBox(static_cast<int>(i));
        if ((static_cast<int>(i) == g_hoverTop && item.enabled) || static_cast<int>(i) == g_open)
            Fill(g_stripPixels, w, Scaled(b.x, ratio), 0, Scaled(b.w, ratio), h - 1, kHoverBack);
        DrawName(g_stripPixels, w, b, kItemPadding, ratio, item.name, item.enabled);
    }
    g_listPixels.clear();
    if (g_open < 0) return;
    const MenuItem& parent = g_items[static_cast<std::size_t>(g_open)];
    Box l = ListBox(g_open);
    const int lw = Scaled(l.w, ratio), lh = Scaled(l.h, ratio);
    g_listPixels.assign(static_cast<std::size_t>(lw) * static_cast<std::size_t>(lh), kListFrame);
    Fill(g_listPixels, lw, 1, 1, lw - 2, lh - 2, kListBack);
    for (std::size_t r = 0; r < parent.children.size(); ++r) {
        const MenuItem& c = parent.children[r];
        Box row = RowBox(g_open, static_cast<int>(r));
        Box local{row.x - l.x, row.y - l.y, row.w, row.h};
        if (static_cast<int>(r) == g_hoverChild && c.enabled)
            Fill(g_listPixels, lw, Scaled(local.x, ratio), Scaled(local.y, ratio), Scaled(local.w, ratio),
                 Scaled(local.h, ratio), kHoverBack);
        // One less because the row already starts one point inside the list, so names begin 16
        // points from the frame's outer edge.
        DrawName(g_listPixels, lw, local, kListPadding - 1, ratio, c.name, c.enabled);
    }
}

}  // namespace

// Shown only in a framed window with at least one item; full screen and the borderless style get
// no strip.
int WindowMenuStripHeightFor(const WindowSettings& s) {
    return (!g_items.empty() && s.windowed && s.style == 0) ? kStripHeight : 0;
}

int GetWindowMenuStripHeight() { return WindowMenuStripHeightFor(CurrentWindowSettings()); }

int ClearWindowMenu() {
    bool was = StripShown();
    g_items.clear();
    g_open = -1;
    AfterStructureChange(was);
    return 0;
}

// An empty parent adds a top-level leaf. A missing parent is created as madeAsParent, so it goes
// with its last child. An existing top-level item turns into a parent and loses any pending latch.
// A used name, a child given as parent, or a parent equal to the name gives -1.
int AddWindowMenuItem(std::string_view sjisParent, std::string_view sjisName) {
    if (sjisName.empty()) return -1;
    int top = -1, child = -1;
    if (Find(sjisName, &top, &child)) return -1;
    bool was = StripShown();
    if (sjisParent.empty()) {
        g_items.push_back(MenuItem{std::string(sjisName), true, false, false, {}});
    } else {
        if (sjisParent == sjisName) return -1;
        if (Find(sjisParent, &top, &child)) {
            if (child >= 0) return -1;  // one level of nesting only
        } else {
            g_items.push_back(MenuItem{std::string(sjisParent), true, false, true, {}});
            top = static_cast<int>(g_items.size()) - 1;
        }
        MenuItem& parent = g_items[static_cast<std::size_t>(top)];
        parent.latched = false;  // a parent only opens its list
        parent.children.push_back(MenuItem{std::string(sjisName), true, false, false, {}});
    }
    AfterStructureChange(was);
    return 0;
}

// Deleting a top-level item takes its children with it, and deleting the only child of a parent
// made that way takes the parent too. An open index past the removed item shifts down.
int DeleteWindowMenuItem(std::string_view sjisName) {
    int top = -1, child = -1;
    if (!Find(sjisName, &top, &child)) return -1;
    bool was = StripShown();
    const MenuItem& parent = g_items[static_cast<std::size_t>(top)];
    if (child < 0 || (parent.madeAsParent && parent.children.size() == 1)) {
        g_items.erase(g_items.begin() + top);
        if (g_open == top) g_open = -1;
        else if (g_open > top) --g_open;
    } else {
        auto& kids = g_items[static_cast<std::size_t>(top)].children;
        kids.erase(kids.begin() + child);
    }
    AfterStructureChange(was);
    return 0;
}

// Disabling drops a pending latch; setting the same state again does not bump the version.
int SetWindowMenuItemEnabled(std::string_view sjisName, int enabled) {
    MenuItem* item = FindItem(sjisName);
    if (!item) return -1;
    if (item->enabled != (enabled != 0)) {
        item->enabled = enabled != 0;
        if (!item->enabled) item->latched = false;
        Changed();
    }
    return 0;
}

// Returns 1 once per latch and clears it; unknown names read as 0.
int TakeWindowMenuItemSelected(std::string_view sjisName) {
    MenuItem* item = FindItem(sjisName);
    if (!item || !item->latched) return 0;
    item->latched = false;
    return 1;
}

// A child's box exists only while its parent's list is open.
int GetWindowMenuItemBox(std::string_view sjisName, WindowMenuBox* box) {
    int top = -1, child = -1;
    if (!box || !StripShown() || !Find(sjisName, &top, &child)) return -1;
    Box b{};
    if (child < 0) b = TopBox(top);
    else if (g_open == top) b = RowBox(top, child);
    else return -1;
    *box = {b.x, b.y, b.w, b.h};
    return 0;
}

// Without a strip nothing is taken and the taken buttons are forgotten. Moves only update the
// hover. g_takenButtons is a mask of button values, so a release is taken only when the menu took
// its press.
bool WindowMenuOnMouse(const KitEvent& e) {
    if (!StripShown()) {
        g_takenButtons = 0;
        return false;
    }
    if (e.type == KitEvent::Type::MouseMove) {
        Hover(e.x, e.y);
        return false;
    }
    if (e.type != KitEvent::Type::MouseButton) return false;
    if (!e.down) {
        // The release of a press the menu took belongs to the menu too.
        bool taken = (g_takenButtons & e.button) != 0;
        g_takenButtons &= ~e.button;
        return taken;
    }
    if (Press(e.x, e.y)) {
        g_takenButtons |= e.button;
        return true;
    }
    return false;
}

// A pick by name latches under the same enabled-leaf rule as a click.
void WindowMenuPick(const std::string& sjisName) {
    MenuItem* item = FindItem(sjisName);
    if (item) Latch(*item);
}

void CloseWindowMenuList() {
    if (g_open >= 0) {
        g_open = -1;
        Changed();
    }
    g_takenButtons = 0;
}

// The pictures point into this file's pixel vectors, which the next redraw replaces.
void RenderWindowMenu(const WindowLayout& layout, double ratio, OverlayPicture& strip, OverlayPicture& list) {
    if (layout.stripHeight <= 0 || g_items.empty()) {
        strip = OverlayPicture{};
        list = OverlayPicture{};
        return;
    }
    if (ratio <= 0.0) ratio = 1.0;
    if (g_renderedVersion != g_version || g_renderedWidth != layout.windowWidth || g_renderedRatio != ratio) {
        Render(layout.windowWidth, ratio);
        g_renderedVersion = g_version;
        g_renderedWidth = layout.windowWidth;
        g_renderedRatio = ratio;
    }
    // Mixes in the width, so a resize gives the backend a new version even when the menu is
    // unchanged: version 3 at width 960 gives 3 * 4096 + 960 = 13248.
    const std::uint64_t v = g_version * 4096u + static_cast<std::uint64_t>(layout.windowWidth);
    strip = {g_stripPixels.data(), std::max(1, Scaled(layout.windowWidth, ratio)), std::max(1, Scaled(kStripHeight, ratio)),
             0, 0, layout.windowWidth, kStripHeight, v};
    if (g_open >= 0 && !g_listPixels.empty()) {
        Box l = ListBox(g_open);
        list = {g_listPixels.data(), Scaled(l.w, ratio), Scaled(l.h, ratio), l.x, l.y, l.w, l.h, v};
    } else {
        list = OverlayPicture{};
    }
}

}  // namespace kit
