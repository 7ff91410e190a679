/* Drives one picture viewer under X the way a user sorts photos, and times what the screen shows.
 *
 * For each of COUNT presses: waits DWELL ms, sends KEY through XTest, then polls the viewer's preview
 * region on the screen (XShmGetImage of the root window, every 2 ms) until it has changed and then stayed
 * the same for SETTLE ms; the press's time is from the key to the region's last change.
 *
 * All the while a probe measures how long the viewer's window goes without painting: every 50 ms a small
 * window of ours is mapped over a corner of the viewer's window (outside the region) and unmapped again,
 * and the time until the viewer has painted that corner back is one blocked frame.
 *
 * Usage: session_driver WINDOW X Y W H KEY COUNT DWELL_MS [SETTLE_MS]   (KEY "none": the probe alone)
 *   WINDOW: the viewer's top-level window id; X Y W H: the preview region inside it.
 * Prints one line per press ("press N MS"), then "median MS", "max_blocked MS" (seen blocked at least that
 * long), "max_blocked_upper MS", "timeouts N", and how late the driver's own polls came. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>
#include <unistd.h>

enum { kPollUs = 2000, kProbeEveryMs = 50, kProbeSide = 6, kTimeoutMs = 10000 };

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

typedef struct {
    XImage *image;
    XShmSegmentInfo shm;
    int x, y, w, h;
    size_t bytes;
} Grab;

static void grab_init(Display *dpy, Grab *g, int x, int y, int w, int h)
{
    int screen = DefaultScreen(dpy);
    g->x = x, g->y = y, g->w = w, g->h = h;
    g->image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap, NULL,
                               &g->shm, w, h);
    g->bytes = (size_t)g->image->bytes_per_line * h;
    g->shm.shmid = shmget(IPC_PRIVATE, g->bytes, IPC_CREAT | 0600);
    g->shm.shmaddr = g->image->data = shmat(g->shm.shmid, NULL, 0);
    g->shm.readOnly = False;
    XShmAttach(dpy, &g->shm);
    shmctl(g->shm.shmid, IPC_RMID, NULL);
}

static void grab(Display *dpy, Grab *g)
{
    XShmGetImage(dpy, DefaultRootWindow(dpy), g->image, g->x, g->y, AllPlanes);
}

/* The time the host took the machine's CPUs away (the steal column of /proc/stat, all CPUs, in ms; 0 where
 * there is none): a frame over which it grew may have been blocked by the host rather than the viewer. */
static double steal_ms(void)
{
    FILE *f = fopen("/proc/stat", "r");
    unsigned long long v[8] = {0};
    if (!f)
        return 0;
    int n = fscanf(f, "cpu %llu %llu %llu %llu %llu %llu %llu %llu", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                   &v[6], &v[7]);
    fclose(f);
    return n == 8 ? v[7] * 1000.0 / (double)sysconf(_SC_CLK_TCK) : 0;
}

typedef struct {
    Window window;
    Grab area;
    char *reference;
    int waiting;
    double started, last;
    double steal_at_start;
    double unpainted;   /* the last poll that still saw the probe's square */
    double max_blocked; /* proven: from the probe to the last poll that saw it unpainted */
    double max_upper;   /* up to the first poll that saw it painted, which a late poll stretches */
    int press;         /* presses sent so far */
    double pressed_at; /* when the last one was sent */
} Probe;

static void probe_tick(Display *dpy, Probe *p, double t, int allowed)
{
    if (p->waiting) {
        grab(dpy, &p->area);
        if (memcmp(p->area.image->data, p->reference, p->area.bytes) == 0 || t - p->started > 3000) {
            /* The window painted the corner back somewhere between the last poll that saw the square and
             * this one. On a busy machine this driver's own polls can come tens of milliseconds late, so
             * the frame counts as blocked only as long as it was seen blocked; the upper bound is kept
             * beside it. */
            double proven = p->unpainted - p->started, upper = t - p->started;
            if (proven > p->max_blocked)
                p->max_blocked = proven;
            if (upper > p->max_upper)
                p->max_upper = upper;
            /* Every long one, on stderr, with the press it followed, to tell where the window stalled. */
            if (upper > 50) {
                double steal = steal_ms() - p->steal_at_start;
                if (p->press > 0)
                    fprintf(stderr, "blocked %.1f-%.1f ms after press %d, %.1f ms after its key, steal %.0f ms\n",
                            proven, upper, p->press, p->started - p->pressed_at, steal);
                else
                    fprintf(stderr, "blocked %.1f-%.1f ms with no key pressed, steal %.0f ms\n", proven, upper,
                            steal);
            }
            p->waiting = 0;
            p->last = t;
        } else {
            p->unpainted = t;
        }
        return;
    }
    if (!allowed || t - p->last < kProbeEveryMs)
        return;
    grab(dpy, &p->area);
    memcpy(p->reference, p->area.image->data, p->area.bytes);
    XMapRaised(dpy, p->window);
    XSync(dpy, False);
    XUnmapWindow(dpy, p->window);
    XSync(dpy, False);
    p->started = p->unpainted = now_ms();
    p->steal_at_start = steal_ms();
    p->waiting = 1;
}

/* This driver's own lateness: how far its polls overslept, which says how busy the machine was. */
static double late_max;
static int late_over_20;

static void pause_poll(void)
{
    double before = now_ms();
    usleep(kPollUs);
    double late = now_ms() - before - kPollUs / 1000.0;
    if (late > late_max)
        late_max = late;
    if (late > 20)
        ++late_over_20;
}

static int compare_double(const void *a, const void *b)
{
    double x = *(const double *)a, y = *(const double *)b;
    return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
    if (argc < 9) {
        fprintf(stderr, "usage: %s WINDOW X Y W H KEY COUNT DWELL_MS [SETTLE_MS]\n", argv[0]);
        return 2;
    }
    Window target = (Window)strtoul(argv[1], NULL, 0);
    int rx = atoi(argv[2]), ry = atoi(argv[3]), rw = atoi(argv[4]), rh = atoi(argv[5]);
    /* KEY "none" presses nothing: the probe alone runs for COUNT dwells (the machine's own jitter). */
    int no_key = strcmp(argv[6], "none") == 0;
    KeySym keysym = no_key ? XK_space : XStringToKeysym(argv[6]);
    int count = atoi(argv[7]);
    double dwell = atof(argv[8]);
    double settle = argc > 9 ? atof(argv[9]) : 150;

    Display *dpy = XOpenDisplay(NULL);
    if (!dpy || keysym == NoSymbol) {
        fprintf(stderr, "no display or unknown key\n");
        return 2;
    }
    Window root = DefaultRootWindow(dpy), child;
    int ox, oy;
    XWindowAttributes attrs;
    XGetWindowAttributes(dpy, target, &attrs);
    XTranslateCoordinates(dpy, target, root, 0, 0, &ox, &oy, &child);
    KeyCode keycode = XKeysymToKeycode(dpy, keysym);

    Grab region, previous;
    grab_init(dpy, &region, ox + rx, oy + ry, rw, rh);
    char *last = malloc(region.bytes);
    (void)previous;

    /* The probe: a magenta square over the window's top-left corner, or over its bottom-right corner when
     * the region covers the top-left. */
    Probe probe = {0};
    int px = rx > kProbeSide + 2 || ry > kProbeSide + 2 ? 2 : attrs.width - kProbeSide - 2;
    int py = rx > kProbeSide + 2 || ry > kProbeSide + 2 ? 2 : attrs.height - kProbeSide - 2;
    XSetWindowAttributes sa;
    sa.override_redirect = True;
    sa.background_pixel = 0xff00ff;
    probe.window = XCreateWindow(dpy, root, ox + px, oy + py, kProbeSide, kProbeSide, 0, CopyFromParent,
                                 InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &sa);
    grab_init(dpy, &probe.area, ox + px, oy + py, kProbeSide, kProbeSide);
    probe.reference = malloc(probe.area.bytes);
    probe.last = now_ms();

    XSetInputFocus(dpy, target, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);

    double *times = calloc((size_t)count, sizeof(double));
    int timeouts = 0;
    for (int i = 0; i < count; ++i) {
        /* The dwell: the user looks at the picture; the probe runs. */
        double dwell_end = now_ms() + dwell;
        while (now_ms() < dwell_end) {
            probe_tick(dpy, &probe, now_ms(), 1);
            pause_poll();
        }
        if (no_key)
            continue;
        grab(dpy, &region);
        memcpy(last, region.image->data, region.bytes);
        XTestFakeKeyEvent(dpy, keycode, True, CurrentTime);
        XTestFakeKeyEvent(dpy, keycode, False, CurrentTime);
        XFlush(dpy);
        double pressed = now_ms(), last_change = -1;
        probe.press = i + 1;
        probe.pressed_at = pressed;
        for (;;) {
            pause_poll();
            double t = now_ms();
            probe_tick(dpy, &probe, t, 1);
            grab(dpy, &region);
            if (memcmp(region.image->data, last, region.bytes) != 0) {
                memcpy(last, region.image->data, region.bytes);
                last_change = now_ms();
            }
            if (last_change >= 0 && t - last_change >= settle)
                break;
            if (t - pressed > kTimeoutMs) {
                ++timeouts;
                break;
            }
        }
        times[i] = last_change >= 0 ? last_change - pressed : kTimeoutMs;
        printf("press %d %.1f\n", i + 1, times[i]);
        fflush(stdout);
    }
    while (probe.waiting) {
        pause_poll();
        probe_tick(dpy, &probe, now_ms(), 0);
    }
    qsort(times, (size_t)count, sizeof(double), compare_double);
    double median = count % 2 ? times[count / 2] : (times[count / 2 - 1] + times[count / 2]) / 2;
    printf("median %.1f\nmax_blocked %.1f\nmax_blocked_upper %.1f\ntimeouts %d\n", median, probe.max_blocked,
           probe.max_upper, timeouts);
    printf("driver_late_max %.1f\ndriver_late_over_20 %d\n", late_max, late_over_20);
    return 0;
}
