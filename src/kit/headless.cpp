/*
 * Stands in for a window backend with no screen. A single process-wide Headless object answers the
 * kit's backend calls from three things: a queue of scripted events, a fake display description,
 * and a record of the window settings it was last given. Test code fills the queue through the
 * HeadlessPush functions, and ReadEvents hands it out one frame at a time, stopping at each frame
 * break. Termination signals caught while the window is open turn into one Close event.
 * HeadlessReset puts the object, input, menu, text inputs and present counters back to their
 * defaults, and HeadlessFailCalls arms failures that ShouldFail reports by call name.
 */
#include "kit/headless.h"

#include <csignal>
#include <deque>
#include <string>

#include "kit/back_buffer.h"
#include "kit/clock.h"
#include "kit/input.h"
#include "kit/png_writer.h"
#include "kit/system.h"
#include "kit/text_input.h"
#include "kit/window_backend.h"
#include "kit/window_menu.h"

namespace kit {

namespace {

// An armed failure for one HeadlessCall. times counts the failures left (0: disarmed, negative:
// unlimited), and onlyBits, when not 0, must equal the detail passed to ShouldFail.
struct Failure {
    int times = 0;  // < 0: always
    int onlyBits = 0;
};

// The names ShouldFail compares against, in HeadlessCall order, because the failures array is
// indexed by the same enum value.
const char* CallName(HeadlessCall call) {
    switch (call) {
    case HeadlessCall::InitializeKit: return "InitializeKit";
    case HeadlessCall::SetDisplayResolution: return "SetDisplayResolution";
    case HeadlessCall::ChangeWindowMode: return "ChangeWindowMode";
    case HeadlessCall::SetWindowStyleType: return "SetWindowStyleType";
    }
    return "";
}

// Set from the signal handler and read and cleared by the event functions, which is why it is a
// volatile sig_atomic_t, the kind of object a handler may write.
volatile std::sig_atomic_t g_interrupted = 0;
void OnInterrupt(int) { g_interrupted = 1; }

HeadlessDisplay DefaultDisplay() {
    HeadlessDisplay d;
    d.modes = {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 720, 32}, {1920, 1080, 32}};
    return d;
}

class Headless final : public WindowBackend {
public:
    HeadlessDisplay display = DefaultDisplay();
    std::deque<KitEvent> queue;
    // One entry per HeadlessCall value, indexed by its number.
    Failure failures[4];
    HeadlessWindowState state;

    bool Open(const WindowSettings& s, const WindowLayout& l) override {
        // Without a window, Ctrl+C, a polite kill or the terminal's hang-up
        // is how a person closes the game: it ends as a closed window does,
        // with its exit steps. A request from before the window closes it at
        // the first look.
        g_interrupted = HandOverTerminationSignals() ? 1 : 0;
        // From here until Close, a termination signal only raises the flag, which the next
        // WaitForEvent or ReadEvents turns into a Close event.
        for (int signal : kTerminationSignals) std::signal(signal, OnInterrupt);
        state.open = true;
        ApplyWindow(s, l);
        return true;
    }
    void Close() override {
        // Puts back the default handling, so a signal after the window closes ends the process
        // again.
        for (int signal : kTerminationSignals) std::signal(signal, SIG_DFL);
        state.open = false;
        state.typing = false;
    }
    bool WaitForEvent(int ms) override {
        // Returns at once when something is waiting. Otherwise it sleeps the whole time and
        // reports nothing, since the queue is only filled by the Push functions, not while this
        // sleeps.
        if (g_interrupted != 0 || !queue.empty()) return true;
        SleepMs(ms);
        return false;
    }
    bool ReadEvents(std::vector<KitEvent>& out, int) override {
        // A caught signal comes first and alone: the flag is cleared and a single Close goes out,
        // leaving queued events for later reads.
        if (g_interrupted != 0) {
            g_interrupted = 0;
            KitEvent close;
            close.type = KitEvent::Type::Close;
            out.push_back(std::move(close));
            return true;
        }
        if (queue.empty()) return false;
        // Drains up to the next frame break, which is used up but not passed on. For a queue of
        // move, key, frame break, click, this read gives move and key and leaves the click for the
        // next read. A frame break at the front gives an empty read that still returns true.
        while (!queue.empty()) {
            KitEvent e = std::move(queue.front());
            queue.pop_front();
            if (e.type == KitEvent::Type::FrameBreak) break;
            out.push_back(std::move(e));
        }
        return true;
    }
    // Only records what the kit asked for, so GetHeadlessWindowState can report it.
    void ApplyWindow(const WindowSettings& s, const WindowLayout& l) override {
        state.width = l.windowWidth;
        state.height = l.windowHeight;
        state.fullScreen = !s.windowed;
        state.style = s.style;
        state.resizable = s.userResizable;
        state.cursorShown = s.cursorShown;
        state.positionSet = s.positionSet;
        state.x = s.positionX;
        state.y = s.positionY;
        state.titleUtf8 = s.titleUtf8;
        state.stripHeight = l.stripHeight;
    }
    bool SetFullScreen(bool) override { return true; }
    void Present(const PresentRequest&) override {}
    bool PresentWaitsForRefresh() const override { return false; }
    // Tests switch this through HeadlessSetDisplay so that queued input arrives during a present.
    bool InputComesWhilePresentWaits() const override { return display.inputWhilePresentWaits; }
    void WarpMouse(int wx, int wy) override {}
    DisplayInfo QueryDisplay() override {
        DisplayInfo d;
        d.desktopWidth = display.desktopWidth;
        d.desktopHeight = display.desktopHeight;
        d.workWidth = display.workWidth;
        d.workHeight = display.workHeight;
        d.refreshRate = display.refreshRate;
        d.modes = display.modes;
        return d;
    }
    double PixelRatio() const override { return 1.0; }
    void SetTextInputArea(bool active, int x, int y, int, int) override {
        state.typing = active;
        state.textAreaX = x;
        state.textAreaY = y;
    }
    // Finds the entry whose call name matches, skips it when disarmed or when its onlyBits differs
    // from detail, and uses up one failure when times is positive. After
    // HeadlessFailCalls(SetDisplayResolution, 2, 16), two calls with detail 16 fail, while calls
    // with detail 32 pass and leave the count alone.
    bool ShouldFail(const char* call, int detail) override {
        for (int i = 0; i < 4; ++i) {
            Failure& f = failures[i];
            if (std::string_view(call) != CallName(static_cast<HeadlessCall>(i)) || f.times == 0) continue;
            if (f.onlyBits != 0 && f.onlyBits != detail) continue;
            if (f.times > 0) --f.times;
            return true;
        }
        return false;
    }
};

Headless& Instance() {
    // Built on first use and kept for the life of the process, so every function here shares one
    // queue, display and state.
    static Headless h;
    return h;
}

void Push(KitEvent e) { Instance().queue.push_back(std::move(e)); }

KitEvent Event(KitEvent::Type type) {
    KitEvent e;
    e.type = type;
    return e;
}

}  // namespace

WindowBackend& HeadlessBackend() { return Instance(); }

// Restores the window settings first and ends with RefreshDisplayInfo, so the kit reads the
// default display once everything else is back to its defaults.
void HeadlessReset() {
    ResetWindowSettingsForTest();
    // Scripted runs count time in frames; a person's headless run keeps the
    // real clock and sleeps as the window does.
    UseVirtualClock(true);
    Headless& h = Instance();
    h.queue.clear();
    for (Failure& f : h.failures) f = Failure{};
    h.display = DefaultDisplay();
    h.state = HeadlessWindowState{};
    ClearWindowMenu();
    DeleteAllTextInputs();
    ResetInput();
    ResetPresent();
    ResetPresentCounters();
    RefreshDisplayInfo();
}

void HeadlessSetDisplay(const HeadlessDisplay& display) {
    Instance().display = display;
    // The new display is read at once, without reopening the window.
    RefreshDisplayInfo();
}

void HeadlessPushMouseMove(int windowX, int windowY) {
    KitEvent e = Event(KitEvent::Type::MouseMove);
    e.x = windowX;
    e.y = windowY;
    Push(std::move(e));
}

void HeadlessPushMouseButton(int windowX, int windowY, int button, bool down) {
    KitEvent e = Event(KitEvent::Type::MouseButton);
    e.x = windowX;
    e.y = windowY;
    e.button = button;
    e.down = down;
    Push(std::move(e));
}

void HeadlessPushWheel(double notches) {
    KitEvent e = Event(KitEvent::Type::MouseWheel);
    e.wheel = notches;
    Push(std::move(e));
}

void HeadlessPushKey(int scanCode, bool down) {
    KitEvent e = Event(KitEvent::Type::Key);
    e.keyCode = scanCode;
    e.down = down;
    Push(std::move(e));
}

void HeadlessPushTextCommit(std::string_view utf8) {
    KitEvent e = Event(KitEvent::Type::TextCommit);
    e.text = utf8;
    Push(std::move(e));
}

void HeadlessPushComposition(std::string_view utf8, int cursor) {
    KitEvent e = Event(KitEvent::Type::TextComposition);
    e.text = utf8;
    e.cursor = cursor;
    Push(std::move(e));
}

void HeadlessPushFileDrop(std::string_view utf8HostPath) {
    KitEvent e = Event(KitEvent::Type::FileDrop);
    e.text = utf8HostPath;
    Push(std::move(e));
}

void HeadlessPushMenuPick(std::string_view sjisName) {
    KitEvent e = Event(KitEvent::Type::MenuPick);
    e.text = sjisName;
    Push(std::move(e));
}

// The focus state travels in the event's down field.
void HeadlessPushFocus(bool active) {
    KitEvent e = Event(KitEvent::Type::Focus);
    e.down = active;
    Push(std::move(e));
}

// The new size travels in the event's x and y.
void HeadlessPushResize(int windowWidth, int windowHeight) {
    KitEvent e = Event(KitEvent::Type::Resized);
    e.x = windowWidth;
    e.y = windowHeight;
    Push(std::move(e));
}

void HeadlessPushClose() { Push(Event(KitEvent::Type::Close)); }
void HeadlessPushGraphicsReset() { Push(Event(KitEvent::Type::GraphicsReset)); }
void HeadlessPushFrameBreak() { Push(Event(KitEvent::Type::FrameBreak)); }
void HeadlessPushExpose() { Push(Event(KitEvent::Type::Expose)); }
std::size_t HeadlessPendingEventCount() { return Instance().queue.size(); }

void HeadlessBackBufferToWindow(int x, int y, int* windowX, int* windowY) {
    BackBufferToWindow(CurrentWindowLayout(), x, y, windowX, windowY);
}

// Replaces any earlier arming for the same call; times 0 disarms it.
void HeadlessFailCalls(HeadlessCall call, int times, int onlyColorBits) {
    Instance().failures[static_cast<int>(call)] = Failure{times, onlyColorBits};
}

// The window record is copied, then the present counters, taken from GetPresentCounters at the
// moment of the call, are filled in.
HeadlessWindowState GetHeadlessWindowState() {
    HeadlessWindowState s = Instance().state;
    PresentCounters c = GetPresentCounters();
    s.presents = c.presents;
    s.paints = c.paints;
    s.uploads = c.uploads;
    return s;
}

bool SaveBackBufferAsPng(const std::string& hostPath) {
    BackBufferView bb = GetBackBuffer();
    return SaveArgbPixelsAsPng(hostPath, bb.pixels, bb.width, bb.height, bb.pitch);
}

}  // namespace kit
