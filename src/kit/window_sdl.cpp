// The SDL2 backend: a real window, its renderer, and SDL's events turned into
// the kit's own.
#include <SDL.h>
#include <glob.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/clock.h"
#include "kit/input.h"
#include "kit/sjis.h"
#include "kit/system.h"
#include "kit/window_backend.h"
#include "kit/window_x11.h"

namespace kit {

namespace {

// SDL makes its quit event of SIGINT and SIGTERM but leaves the terminal's
// hang-up to its default action; it closes the window the same way.
volatile std::sig_atomic_t g_hangUp = 0;
void OnHangUp(int) { g_hangUp = 1; }

// True when the only OpenGL this machine could give is Mesa's software
// rasteriser: no graphics device node to drive, or software asked for. There
// SDL's OpenGL renderer costs about half a second and tens of MB at start
// and draws no faster than the window surface does.
bool OnlySoftwareOpenGl() {
    if (const char* v = std::getenv("LIBGL_ALWAYS_SOFTWARE"); v && *v && std::strcmp(v, "0") != 0) return true;
    for (const char* pattern : {"/dev/dri/renderD*", "/dev/dri/card*", "/dev/nvidia[0-9]*"}) {
        glob_t found{};
        const bool any = glob(pattern, GLOB_NOSORT, nullptr, &found) == 0 && found.gl_pathc > 0;
        globfree(&found);
        if (any) return false;
    }
    return true;
}

struct OverlayTexture {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;
};

class SdlBackend final : public WindowBackend {
public:
    ~SdlBackend() override { Close(); }

    bool Open(const WindowSettings& s, const WindowLayout& l) override {
        if (!EnsureVideo()) return false;
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (s.userResizable) flags |= SDL_WINDOW_RESIZABLE;
        const int x = s.positionSet ? s.positionX : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        const int y = s.positionSet ? s.positionY : static_cast<int>(SDL_WINDOWPOS_CENTERED);
        window_ = SDL_CreateWindow(s.titleUtf8.c_str(), x, y, l.windowWidth, l.windowHeight, flags);
        if (!window_) {
            Report("SDL_CreateWindow");
            return false;
        }
        if (!MakeRenderer()) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            return false;
        }
        WatchXWindow(window_);
        lossTold_ = false;
        std::vector<std::uint32_t> icon;
        int iw = 0, ih = 0;
        BuildWindowIcon(icon, iw, ih);
        if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.data(), iw, ih, 32, iw * 4, SDL_PIXELFORMAT_ARGB8888)) {
            SDL_SetWindowIcon(window_, surface);
            SDL_FreeSurface(surface);
        }
        applied_ = Applied{};
        applied_.title = s.titleUtf8;
        applied_.positionX = s.positionX;
        applied_.positionY = s.positionY;
        applied_.positionSet = s.positionSet;
        if (!s.windowed) SetFullScreen(true);
        ApplyWindow(s, l);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        // Keys held while the program started (the safe-mode Shift) reach
        // SDL when the window gets the focus; wait for that briefly. The
        // focus comes a round trip to the display after the window shows, so
        // it is looked for every millisecond, not every ten.
        for (int i = 0; i < 200 && !(SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS); ++i) {
            SDL_PumpEvents();
            SDL_Delay(1);
        }
        SDL_PumpEvents();
        int count = 0;
        const Uint8* held = SDL_GetKeyboardState(&count);
        for (int usage = 0; usage < count && usage < 256; ++usage)
            if (held[usage]) InputSetKeyHeld(ScanCodeFromHidUsage(usage), true);
        return true;
    }

    void Close() override {
        DestroyTextures();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        if (window_) {
            SettleXErrors(window_);
            SDL_DestroyWindow(window_);
        }
        window_ = nullptr;
        ForgetXWindow();
        if (videoReady_) {
            if (SDL_IsTextInputActive()) SDL_StopTextInput();
            // SDL's video end puts Xlib's own error handler back before it
            // closes the display, whose last requests about a destroyed
            // window then fail: the connection is left to the process's end.
            if (!XWindowLost()) SDL_QuitSubSystem(SDL_INIT_VIDEO);
            std::signal(SIGHUP, SIG_DFL);
            videoReady_ = false;
        }
    }

    bool WaitForEvent(int ms) override {
        if (!videoReady_) {
            SleepMs(ms);
            return false;
        }
        return g_hangUp != 0 || SDL_WaitEventTimeout(nullptr, ms) != 0;
    }

    bool ReadEvents(std::vector<KitEvent>& out, int waitMs) override {
        if (!videoReady_) return false;
        SDL_Event ev;
        if (waitMs > 0 && SDL_WaitEventTimeout(&ev, waitMs)) Translate(ev, out);
        while (SDL_PollEvent(&ev)) Translate(ev, out);
        if (g_hangUp != 0) {
            g_hangUp = 0;
            KitEvent close;
            close.type = KitEvent::Type::Close;
            out.push_back(close);
        }
        if (window_ && XWindowLost() && !lossTold_) {
            lossTold_ = true;
            KitEvent close;
            close.type = KitEvent::Type::Close;
            out.push_back(close);
        }
        return true;
    }

    void ApplyWindow(const WindowSettings& s, const WindowLayout& l) override {
        if (!window_) return;
        if (s.titleUtf8 != applied_.title) {
            SDL_SetWindowTitle(window_, s.titleUtf8.c_str());
            applied_.title = s.titleUtf8;
        }
        const bool framed = s.windowed && s.style == 0;
        SDL_SetWindowResizable(window_, framed && s.userResizable ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowBordered(window_, s.style == 2 ? SDL_FALSE : SDL_TRUE);
        if (s.windowed) {
            int w = 0, h = 0;
            SDL_GetWindowSize(window_, &w, &h);
            if (w != l.windowWidth || h != l.windowHeight) SDL_SetWindowSize(window_, l.windowWidth, l.windowHeight);
            if (s.style == 2) {
                SDL_Rect bounds{};
                if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &bounds) == 0)
                    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            } else if (applied_.style == 2 || !applied_.windowed) {
                SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
            } else if (s.positionSet && (s.positionX != applied_.positionX || s.positionY != applied_.positionY ||
                                         !applied_.positionSet)) {
                SDL_SetWindowPosition(window_, s.positionX, s.positionY);
            }
        }
        applied_.style = s.style;
        applied_.windowed = s.windowed;
        applied_.positionSet = s.positionSet;
        applied_.positionX = s.positionX;
        applied_.positionY = s.positionY;
        SDL_ShowCursor(s.cursorShown ? SDL_ENABLE : SDL_DISABLE);
    }

    bool SetFullScreen(bool on) override {
        if (!window_) return false;
        if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
            Report("SDL_SetWindowFullscreen");
            return false;
        }
        return true;
    }

    void Present(const PresentRequest& r) override {
        if (!renderer_ || !r.pixels || r.width <= 0 || r.height <= 0) return;
        BackBufferArea area = r.changed ? r.changedArea : BackBufferArea{};
        if (!frame_ || frameW_ != r.width || frameH_ != r.height) {
            if (frame_) SDL_DestroyTexture(frame_);
            // The frame is opaque, and X8R8G8B8 is the window surface's own
            // layout on X: the software renderer then copies rows instead of
            // converting every pixel. The bytes are the back buffer's as
            // they stand.
            frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, r.width, r.height);
            if (!frame_) {
                Report("SDL_CreateTexture");
                return;
            }
            // The frame is opaque: copied, never blended over the clear.
            SDL_SetTextureBlendMode(frame_, SDL_BLENDMODE_NONE);
            frameW_ = r.width;
            frameH_ = r.height;
            area = {0, 0, r.width, r.height};
        }
        // Only the part that changed goes up.
        area = {std::max(area.x0, 0), std::max(area.y0, 0), std::min(area.x1, r.width), std::min(area.y1, r.height)};
        if (!area.Empty()) {
            const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
            SDL_UpdateTexture(frame_, &rect, r.pixels + static_cast<std::ptrdiff_t>(area.y0) * r.pitch + area.x0,
                              r.pitch * 4);
        }
        const double ratio = PixelRatio();
        // Whole-number scales stay sharp; others are filtered.
        const double pixelFit = r.layout.fit * ratio;
        const bool whole = std::fabs(pixelFit - std::round(pixelFit)) < 1e-6;
        SDL_SetTextureScaleMode(frame_, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_FRect dst{static_cast<float>(r.layout.imageX * ratio), static_cast<float>(r.layout.imageY * ratio),
                      static_cast<float>(r.width * pixelFit), static_cast<float>(r.height * pixelFit)};
        FillBarsAround(dst);
        SDL_RenderCopyF(renderer_, frame_, nullptr, &dst);
        DrawOverlay(strip_, r.strip, ratio);
        DrawOverlay(list_, r.list, ratio);
        SDL_RenderPresent(renderer_);
    }

    bool PresentWaitsForRefresh() const override { return vsync_; }
    bool InputComesWhilePresentWaits() const override { return true; }

    void WarpMouse(int wx, int wy) override {
        if (window_) SDL_WarpMouseInWindow(window_, wx, wy);
    }

    DisplayInfo QueryDisplay() override {
        DisplayInfo d;
        if (!EnsureVideo()) {
            d.desktopWidth = d.desktopHeight = 0;
            return d;
        }
        const int index = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(index, &mode) == 0) {
            d.desktopWidth = mode.w;
            d.desktopHeight = mode.h;
            d.refreshRate = mode.refresh_rate;
        } else {
            d.desktopWidth = d.desktopHeight = 0;
        }
        SDL_Rect work{};
        if (SDL_GetDisplayUsableBounds(index, &work) == 0) {
            d.workX = work.x;
            d.workY = work.y;
            d.workWidth = work.w;
            d.workHeight = work.h;
        } else {
            d.workWidth = d.workHeight = 0;
        }
        // SDL lists the largest first; the engine reads them smallest first.
        const int count = SDL_GetNumDisplayModes(index);
        for (int i = count - 1; i >= 0; --i) {
            if (SDL_GetDisplayMode(index, i, &mode) != 0) continue;
            int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
            bits = bits >= 24 ? 32 : 16;
            bool seen = std::any_of(d.modes.begin(), d.modes.end(), [&](const DisplayModeInfo& m) {
                return m.width == mode.w && m.height == mode.h && m.colorBits == bits;
            });
            if (!seen && d.modes.size() < 1000) d.modes.push_back({mode.w, mode.h, bits});
        }
        return d;
    }

    double PixelRatio() const override {
        if (!window_ || !renderer_) return 1.0;
        int ww = 0, wh = 0, ow = 0, oh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0 || ww <= 0 || ow <= 0) return 1.0;
        return std::max(1.0, static_cast<double>(ow) / ww);
    }

    void SetTextInputArea(bool active, int x, int y, int width, int height) override {
        if (!videoReady_) return;
        if (active) {
            SDL_Rect rect{x, y, width, height};
            SDL_SetTextInputRect(&rect);
            if (!SDL_IsTextInputActive()) SDL_StartTextInput();
        } else if (SDL_IsTextInputActive()) {
            SDL_StopTextInput();
        }
    }

private:
    struct Applied {
        std::string title;
        int style = 0;
        bool windowed = true;
        bool positionSet = false;
        int positionX = 0;
        int positionY = 0;
    };

    static void Report(const char* what) {
        LogToStderr(Sj("kit: ") + what + ": " + Utf8ToCp932Dropping(SDL_GetError()));
    }

    static void TellNoDisplay() {
        if (NoDisplayNoted()) return;
        NoteNoDisplay();
        LogToStderr("No display was found (DISPLAY and WAYLAND_DISPLAY name none that opens). Start the game on a "
                    "desktop, or set TSUZURI_HEADLESS=1 to run it without a window.");
    }

    // SDL asks the session bus for the input-method and screen-saver
    // services. With no bus address set, the D-Bus library would launch a
    // bus of its own and wait for it; the login session's bus is where the
    // library would look first anyway, and where there is none the
    // connection now fails at once.
    static void KeepToTheSessionBus() {
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS")) return;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string folder =
            runtime && *runtime ? std::string(runtime) : "/run/user/" + std::to_string(static_cast<unsigned>(getuid()));
        setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + folder + "/bus").c_str(), 0);
    }

    bool EnsureVideo() {
        if (videoReady_) return true;
        KeepToTheSessionBus();
        SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
        SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        // SDL installs its handler only over the default action; a request
        // from before becomes the quit event SDL's handler would have made.
        const bool terminationRequested = HandOverTerminationSignals();
        g_hangUp = 0;
        std::signal(SIGHUP, OnHangUp);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::signal(SIGHUP, SIG_DFL);
            // SDL's own reason only the first time; after that the one
            // sentence for the player stands for every later try.
            if (!NoDisplayNoted()) Report("SDL_InitSubSystem");
            TellNoDisplay();
            return false;
        }
        // With no display SDL falls back to a driver that shows nothing; a
        // game that runs unseen is worse than one that says why it stopped.
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool unseen = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (unseen && !std::getenv("SDL_VIDEODRIVER")) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            std::signal(SIGHUP, SIG_DFL);
            TellNoDisplay();
            return false;
        }
        // SDL starts with text input on; the IME belongs to the name entry only.
        SDL_StopTextInput();
        if (terminationRequested) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        videoReady_ = true;
        return true;
    }

    bool MakeRenderer() {
        // A renderer the player chose stays theirs.
        if (!std::getenv("SDL_RENDER_DRIVER") && OnlySoftwareOpenGl()) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
            if (renderer_) {
                vsync_ = false;
                return true;
            }
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) {
            Report("SDL_CreateRenderer");
            return false;
        }
        SDL_RendererInfo info{};
        vsync_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC);
        return true;
    }

    void DestroyTextures() {
        if (frame_) SDL_DestroyTexture(frame_);
        frame_ = nullptr;
        frameW_ = frameH_ = 0;
        for (OverlayTexture* o : {&strip_, &list_}) {
            if (o->texture) SDL_DestroyTexture(o->texture);
            *o = OverlayTexture{};
        }
    }

    // The bars around the frame are black. Only they are filled: a clear of
    // the whole window would be written over at once by the frame.
    void FillBarsAround(const SDL_FRect& frame) {
        int outW = 0;
        int outH = 0;
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        if (SDL_GetRendererOutputSize(renderer_, &outW, &outH) != 0) {
            SDL_RenderClear(renderer_);
            return;
        }
        const float w = static_cast<float>(outW);
        const float h = static_cast<float>(outH);
        // Whole pixels, reaching into the frame's partly covered edge rows,
        // which the frame then draws over: no pixel is left unpainted.
        const float top = std::clamp(std::floor(frame.y), 0.0f, h);
        const float bottom = std::clamp(std::floor(frame.y + frame.h), top, h);
        const float left = std::clamp(std::floor(frame.x), 0.0f, w);
        const float right = std::clamp(std::floor(frame.x + frame.w), left, w);
        const SDL_FRect bars[4] = {{0, 0, w, top},
                                   {0, bottom, w, h - bottom},
                                   {0, top, left, bottom - top},
                                   {right, top, w - right, bottom - top}};
        for (const SDL_FRect& bar : bars)
            if (bar.w > 0 && bar.h > 0) SDL_RenderFillRectF(renderer_, &bar);
    }

    void DrawOverlay(OverlayTexture& o, const OverlayPicture& p, double ratio) {
        if (!p.pixels || p.width <= 0 || p.height <= 0) return;
        if (!o.texture || o.width != p.width || o.height != p.height) {
            if (o.texture) SDL_DestroyTexture(o.texture);
            o.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, p.width, p.height);
            if (!o.texture) return;
            o.width = p.width;
            o.height = p.height;
            o.version = 0;
        }
        if (o.version != p.version) {
            SDL_UpdateTexture(o.texture, nullptr, p.pixels, p.width * 4);
            o.version = p.version;
        }
        SDL_FRect dst{static_cast<float>(p.x * ratio), static_cast<float>(p.y * ratio),
                      static_cast<float>(p.pointWidth * ratio), static_cast<float>(p.pointHeight * ratio)};
        SDL_RenderCopyF(renderer_, o.texture, nullptr, &dst);
    }

    void Translate(const SDL_Event& ev, std::vector<KitEvent>& out) {
        using T = KitEvent::Type;
        KitEvent e;
        switch (ev.type) {
        case SDL_QUIT: e.type = T::Close; break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE: e.type = T::Close; break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: e.type = T::Focus; e.down = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST: e.type = T::Focus; e.down = false; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                e.type = T::Resized;
                e.x = ev.window.data1;
                e.y = ev.window.data2;
                break;
            case SDL_WINDOWEVENT_EXPOSED: e.type = T::Expose; break;
            case SDL_WINDOWEVENT_DISPLAY_CHANGED:
                RefreshDisplayInfo();
                e.type = T::Expose;
                break;
            default: return;
            }
            break;
        case SDL_MOUSEMOTION:
            e.type = T::MouseMove;
            e.x = ev.motion.x;
            e.y = ev.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            e.type = T::MouseButton;
            e.x = ev.button.x;
            e.y = ev.button.y;
            e.down = ev.type == SDL_MOUSEBUTTONDOWN;
            e.button = ev.button.button == SDL_BUTTON_LEFT ? 1 : ev.button.button == SDL_BUTTON_RIGHT ? 2
                     : ev.button.button == SDL_BUTTON_MIDDLE ? 4 : 0;
            if (e.button == 0) return;
            break;
        case SDL_MOUSEWHEEL:
            e.type = T::MouseWheel;
            e.wheel = ev.wheel.preciseY;
            if (ev.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) e.wheel = -e.wheel;
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            e.type = T::Key;
            e.keyCode = ScanCodeFromHidUsage(ev.key.keysym.scancode);
            e.down = ev.type == SDL_KEYDOWN;
            if (e.keyCode == 0) return;
            break;
        case SDL_TEXTINPUT:
            e.type = T::TextCommit;
            e.text = ev.text.text;
            break;
        case SDL_TEXTEDITING:
            e.type = T::TextComposition;
            e.text = ev.edit.text;
            e.cursor = ev.edit.start;
            break;
        case SDL_TEXTEDITING_EXT:
            e.type = T::TextComposition;
            if (ev.editExt.text) {
                e.text = ev.editExt.text;
                SDL_free(ev.editExt.text);
            }
            e.cursor = ev.editExt.start;
            break;
        case SDL_DROPFILE:
            if (!ev.drop.file) return;
            e.type = T::FileDrop;
            e.text = ev.drop.file;
            SDL_free(ev.drop.file);
            break;
        case SDL_DROPTEXT:
            if (ev.drop.file) SDL_free(ev.drop.file);
            return;
        case SDL_RENDER_DEVICE_RESET:
            // Every texture went with the device; a new renderer starts clean.
            DestroyTextures();
            if (renderer_) SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            MakeRenderer();
            e.type = T::GraphicsReset;
            break;
        case SDL_RENDER_TARGETS_RESET:
            DestroyTextures();
            e.type = T::GraphicsReset;
            break;
        default: return;
        }
        out.push_back(std::move(e));
    }

    bool videoReady_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool vsync_ = false;
    bool lossTold_ = false;  // the close for a destroyed window is sent
    SDL_Texture* frame_ = nullptr;
    int frameW_ = 0;
    int frameH_ = 0;
    OverlayTexture strip_;
    OverlayTexture list_;
    Applied applied_;
};

}  // namespace

std::unique_ptr<WindowBackend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

}  // namespace kit
