// Reads a rectangle of an X display's root window every millisecond (MIT-SHM
// when the server has it) to time what a player sees after a click, which
// it makes itself through XTest on its own connection: an xdotool process
// started for the release, 60 ms into the watch, held the window's next
// picture back by 10-25 ms, which was counted as the screen's own time. It
// times a program's start the same way, starting the program itself: a
// shell loop of whole-screen dumps read the screen every 100-200 ms and
// kept the X server busy while both engines started. Built by
// scripts/measure-lib.sh into the run's temporary folder:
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
//   screen-watch band Y0 Y1
//     prints a hash of the root window's rows Y0 to Y1 (not included).
//   screen-watch start Y0 Y1 REFERENCE LOG FOLDER COMMAND...
//     starts COMMAND in FOLDER (its output appended to LOG) and watches rows
//     Y0 to Y1 ("-" "-": the whole screen) from the moment before its exec;
//     prints "PID FIRST PICTURE CPU": its pid, milliseconds to the rows'
//     first change (the window shown), to the first frame whose rows hash
//     to REFERENCE (as `band` prints it; "none" stops at the first change)
//     and the process's CPU time to that frame in ms ("-" for what did not
//     come within 30 s). Then waits for COMMAND to end, so the caller's
//     kill of PID is all it takes to end both.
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
#include <sys/wait.h>
#include <fcntl.h>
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

static void OpenDisplay(void) {
    if (display) return;
    display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "screen-watch: no X display\n");
        exit(2);
    }
}

static void OpenCapture(void) {
    OpenDisplay();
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

// FNV-1a over the rectangle's pixels, the unused top byte left out.
static uint64_t Hash(const uint32_t* pixels) {
    uint64_t h = 1469598103934665603ull;
    const size_t n = (size_t)rw * rh;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = pixels[i] & 0xFFFFFFu;
        for (int b = 0; b < 24; b += 8) h = (h ^ ((p >> b) & 0xFFu)) * 1099511628211ull;
    }
    return h;
}

// Rows Y0 to Y1 of the whole width ("-" "-": the whole screen).
static void SetRows(const char* y0, const char* y1) {
    OpenDisplay();
    const int screen = DefaultScreen(display);
    rx = 0, rw = DisplayWidth(display, screen);
    if (strcmp(y0, "-") == 0 || strcmp(y1, "-") == 0) {
        ry = 0, rh = DisplayHeight(display, screen);
    } else {
        ry = atoi(y0), rh = atoi(y1) - ry;
    }
    if (ry < 0 || rh <= 0 || ry + rh > DisplayHeight(display, screen)) {
        fprintf(stderr, "screen-watch: rows %s to %s are not on the screen\n", y0, y1);
        exit(2);
    }
}

// The CPU time of every thread of process PID so far, in ms (-1 when gone).
static double ProcessCpuMs(pid_t pid) {
    char path[64], text[1024];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    const size_t got = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    text[got] = 0;
    const char* p = strrchr(text, ')');  // the name may hold spaces
    unsigned long long utime = 0, stime = 0;
    if (!p || sscanf(p + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
    return (double)(utime + stime) * 1000.0 / (double)sysconf(_SC_CLK_TCK);
}

static int Start(char** argv) {
    SetRows(argv[2], argv[3]);
    const char* reference = argv[4];
    const int wantPicture = strcmp(reference, "none") != 0;
    OpenCapture();
    const size_t n = (size_t)rw * rh;
    uint32_t* base = malloc(n * 4);
    uint32_t* now = malloc(n * 4);
    unsigned char* mask = calloc(n, 1);
    if (!base || !now || !mask) return 2;
    Grab(base);
    fflush(stdout);
    const double t0 = NowMs();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        const int log = open(argv[5], O_WRONLY | O_APPEND | O_CREAT, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
            close(log);
        }
        if (chdir(argv[6]) != 0) _exit(127);
        execvp(argv[7], argv + 7);
        _exit(127);
    }
    double first = -1, picture = -1, cpu = -1;
    char hash[32];
    for (;;) {
        Grab(now);
        const double t = NowMs();
        if (first < 0 && Differs(now, base, mask)) {
            first = t - t0;
            if (!wantPicture) break;
        }
        if (wantPicture) {
            snprintf(hash, sizeof hash, "%016llx", (unsigned long long)Hash(now));
            if (strcmp(hash, reference) == 0) {
                cpu = ProcessCpuMs(pid);
                picture = t - t0;
                if (first < 0) first = picture;
                break;
            }
        }
        if (t - t0 >= 30000 || waitpid(pid, NULL, WNOHANG) == pid) break;
        usleep(kPollUs);
    }
    printf("%d", (int)pid);
    const double figures[] = {first, picture, cpu};
    for (int i = 0; i < 3; ++i) {
        if (figures[i] < 0) printf(" -");
        else printf(" %.0f", figures[i]);
    }
    printf("\n");
    fflush(stdout);
    XCloseDisplay(display);
    waitpid(pid, NULL, 0);
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 4 && strcmp(argv[1], "band") == 0) {
        SetRows(argv[2], argv[3]);
        OpenCapture();
        uint32_t* now = malloc((size_t)rw * rh * 4);
        if (!now) return 2;
        Grab(now);
        printf("%016llx\n", (unsigned long long)Hash(now));
        return 0;
    }
    if (argc >= 8 && strcmp(argv[1], "start") == 0) return Start(argv);
    if (argc < 7) {
        fprintf(stderr,
                "usage: screen-watch click X Y W H BUTTON [TIMEOUT_MS] | still X Y W H HOLD_MS TIMEOUT_MS\n"
                "       | band Y0 Y1 | start Y0 Y1 REFERENCE LOG FOLDER COMMAND...\n");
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
