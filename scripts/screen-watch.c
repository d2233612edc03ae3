// Reads a rectangle of an X display's root window every millisecond (MIT-SHM
// when the server has it) to time what a player sees after a click made
// with xdotool. Built by scripts/measure-screens.sh into its own temporary
// folder: cc -O2 screen-watch.c -lXext -lX11.
//
//   screen-watch click X Y W H BUTTON [TIMEOUT_MS]
//     watches the rectangle for a while first: pixels that change on their
//     own there (the click-wait icon, a blinking cursor) are left out of
//     every comparison. Then presses BUTTON with `xdotool mousedown` where
//     the pointer is (the moment its xdotool ends is the click: the engine
//     acts on the press), releases it with `xdotool mouseup` 60 ms later, and
//     prints "FIRST SETTLED PRESS": milliseconds from the click to the first
//     change of the rectangle, to its last change before it stood still for
//     300 ms (the hold not counted), and what xdotool's press took. "-" for
//     a change that did not come, or a picture still moving at TIMEOUT_MS
//     (5000 by default).
//   screen-watch still X Y W H HOLD_MS TIMEOUT_MS
//     returns once the rectangle has not changed for HOLD_MS (status 1 at
//     TIMEOUT_MS).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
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

static pid_t Spawn(const char* action, const char* button) {
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("xdotool", "xdotool", action, button, (char*)NULL);
        _exit(127);
    }
    return pid;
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

    const char* button = argv[6];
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

    const double spawned = NowMs();
    const pid_t press = Spawn("mousedown", button);
    int status = 0;
    waitpid(press, &status, 0);
    const double t0 = NowMs();
    double first = -1, last = -1;
    pid_t release = 0;
    for (;;) {
        Grab(now);
        const double t = NowMs();
        if (first < 0 && Differs(now, base, mask)) first = last = t;
        if (first >= 0 && Differs(now, prev, mask)) last = t;
        uint32_t* s = prev;
        prev = now;
        now = s;
        if (!release && t - t0 >= kReleaseAfterMs) release = Spawn("mouseup", button);
        if (first >= 0 && t - last >= kStillHoldMs && release) break;
        if (t - t0 >= timeout) {
            last = -1;  // still moving, or nothing came
            break;
        }
        usleep(kPollUs);
    }
    if (release) waitpid(release, &status, 0);
    PrintMs(first < 0 ? -1 : first - t0, " ");
    PrintMs(last < 0 ? -1 : last - t0, " ");
    PrintMs(t0 - spawned, "\n");
    return 0;
}
