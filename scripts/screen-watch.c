// Reads a rectangle of an X display's root window every millisecond (MIT-SHM
// when the server has it) to time what a player sees after a click, which
// it makes itself through XTest on its own connection: an xdotool process
// started for the release, 60 ms into the watch, held the window's next
// picture back by 10-25 ms, which was counted as the screen's own time. Built by
// scripts/measure-screens.sh into its own temporary folder:
// cc -O2 screen-watch.c -lXtst -lXext -lX11.
//
//   screen-watch click X Y W H BUTTON [TIMEOUT_MS]
//     watches the rectangle for a while first: pixels that change on their
//     own there (the click-wait icon, a blinking cursor) are left out of
//     every comparison. Then presses BUTTON where the pointer is (the click
//     is the moment the server has taken the press: the engine acts on the
//     press), releases it 60 ms later, and prints "FIRST SETTLED PRESS":
//     milliseconds from the click to the first change of the rectangle, to
//     its last change before it stood still for 300 ms (the hold not
//     counted), and the press's round trip to the server. "-" for
//     a change that did not come, or a picture still moving at TIMEOUT_MS
//     (5000 by default).
//   screen-watch still X Y W H HOLD_MS TIMEOUT_MS
//     returns once the rectangle has not changed for HOLD_MS (status 1 at
//     TIMEOUT_MS).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

enum { kObserveMs = 800, kStillHoldMs = 300, kReleaseAfterMs = 60, kPollUs = 1000 };

static Display* display;
static XImage* image;
static XShmSegmentInfo shm;
static int useShm;
static int rx, ry, rw, rh;

static double NowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void OpenCapture(void) {
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "screen-watch: no X display\n");
        exit(2);
    }
    const int screen = DefaultScreen(display);
    if (XShmQueryExtension(display)) {
        image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                NULL, &shm, rw, rh);
        if (image) {
            shm.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * rh, IPC_CREAT | 0600);
            shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
            shm.readOnly = False;
            useShm = shm.shmaddr != (void*)-1 && XShmAttach(display, &shm);
            XSync(display, False);
            shmctl(shm.shmid, IPC_RMID, NULL);  // gone once both sides detach
        }
    }
}

// The rectangle's pixels now, one 32-bit word each, into `out`.
static void Grab(uint32_t* out) {
    const Window root = DefaultRootWindow(display);
    XImage* got = NULL;
    if (useShm) {
        XShmGetImage(display, root, image, rx, ry, AllPlanes);
        got = image;
    } else {
        got = XGetImage(display, root, rx, ry, (unsigned)rw, (unsigned)rh, AllPlanes, ZPixmap);
    }
    if (!got) {
        memset(out, 0, sizeof *out * (size_t)rw * rh);
        return;
    }
    for (int y = 0; y < rh; ++y) memcpy(out + (size_t)y * rw, got->data + (size_t)y * got->bytes_per_line, (size_t)rw * 4);
    if (!useShm) XDestroyImage(got);
}

// Whether a and b differ at a pixel the mask does not leave out.
static int Differs(const uint32_t* a, const uint32_t* b, const unsigned char* mask) {
    const size_t n = (size_t)rw * rh;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i] && !mask[i]) return 1;
    return 0;
}

// BUTTON (1 left, 3 right) pressed or released where the pointer is, and
// the server's answer waited for: it has taken the event when this returns.
static void Press(int button, Bool down) {
    XTestFakeButtonEvent(display, (unsigned)button, down, CurrentTime);
    XSync(display, False);
}

static void PrintMs(double ms, const char* end) {
    if (ms < 0) printf("-%s", end);
    else printf("%.1f%s", ms, end);
}

int main(int argc, char** argv) {
    if (argc < 7) {
        fprintf(stderr, "usage: screen-watch click X Y W H BUTTON [TIMEOUT_MS] | still X Y W H HOLD_MS TIMEOUT_MS\n");
        return 2;
    }
    const int click = strcmp(argv[1], "click") == 0;
    rx = atoi(argv[2]), ry = atoi(argv[3]), rw = atoi(argv[4]), rh = atoi(argv[5]);
    if (rw <= 0 || rh <= 0 || rw > 8192 || rh > 8192) return 2;
    OpenCapture();
    const size_t n = (size_t)rw * rh;
    uint32_t* base = malloc(n * 4);
    uint32_t* prev = malloc(n * 4);
    uint32_t* now = malloc(n * 4);
    unsigned char* mask = calloc(n, 1);
    if (!base || !prev || !now || !mask) return 2;

    if (!click) {
        const double hold = atof(argv[6]), timeout = argc > 7 ? atof(argv[7]) : 10000;
        const double start = NowMs();
        double last = start;
        Grab(prev);
        for (;;) {
            usleep(kPollUs);
            Grab(now);
            const double t = NowMs();
            if (Differs(now, prev, mask)) last = t;
            uint32_t* s = prev;
            prev = now;
            now = s;
            if (t - last >= hold) return 0;
            if (t - start >= timeout) return 1;
        }
    }

    const int button = atoi(argv[6]);
    int events, errors, major, minor;
    if (!XTestQueryExtension(display, &events, &errors, &major, &minor)) {
        fprintf(stderr, "screen-watch: the X server has no XTest\n");
        return 2;
    }
    const double timeout = argc > 7 ? atof(argv[7]) : 5000;
    // What changes by itself is not the screen's answer.
    Grab(base);
    for (double start = NowMs(); NowMs() - start < kObserveMs;) {
        usleep(kPollUs);
        Grab(now);
        for (size_t i = 0; i < n; ++i)
            if (now[i] != base[i]) mask[i] = 1;
    }
    Grab(base);
    memcpy(prev, base, n * 4);

    const double asked = NowMs();
    Press(button, True);
    const double t0 = NowMs();
    double first = -1, last = -1;
    int released = 0;
    for (;;) {
        Grab(now);
        const double t = NowMs();
        if (first < 0 && Differs(now, base, mask)) first = last = t;
        if (first >= 0 && Differs(now, prev, mask)) last = t;
        uint32_t* s = prev;
        prev = now;
        now = s;
        if (!released && t - t0 >= kReleaseAfterMs) {
            Press(button, False);
            released = 1;
        }
        if (first >= 0 && t - last >= kStillHoldMs && released) break;
        if (t - t0 >= timeout) {
            last = -1;  // still moving, or nothing came
            break;
        }
        usleep(kPollUs);
    }
    if (!released) Press(button, False);
    PrintMs(first < 0 ? -1 : first - t0, " ");
    PrintMs(last < 0 ? -1 : last - t0, " ");
    PrintMs(t0 - asked, "\n");
    return 0;
}
