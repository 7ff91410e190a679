/* Times a picture viewer's cold start as the user sees it: from the launch of the command to the first photo
 * settled on the screen.
 *
 * Starts the command, waits for its top-level window (the largest new viewable window on the root), then
 * polls the photo's region of that window (XShmGetImage every 2 ms) until it holds a picture (most of its
 * pixels differ from its first one: the test photos are noisy) that has stayed the same for SETTLE ms. The
 * time printed runs from the launch to the region's last change. The viewer is then terminated.
 *
 * Usage: cold_start LAYOUT SETTLE_MS COMMAND [ARG...]
 *   LAYOUT: "dralvo" (the 185 x 185 preview at 168 pixels from the left, 40 below the menu bar of a window
 *           whose client area is 265 high; the program shows no photo until one is chosen, so the first
 *           entry of its file list is clicked, again every 100 ms until a picture appears) or "inset" (the
 *           whole window but a 16 pixel border; the viewer shows the photo it was started on).
 * Prints "cold_start MS", or "cold_start timeout" after 20 s. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kPollUs = 2000, kTimeoutMs = 20000, kMaxSide = 4096 };

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static int is_known(const Window *known, unsigned count, Window w)
{
    for (unsigned i = 0; i < count; ++i)
        if (known[i] == w)
            return 1;
    return 0;
}

/* The largest viewable top-level window that was not there before the launch, or None. */
static Window new_window(Display *dpy, const Window *known, unsigned known_count)
{
    Window root_ret, parent, *children = NULL, best = None;
    unsigned count = 0;
    long best_area = 100 * 100;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_ret, &parent, &children, &count))
        return None;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (is_known(known, known_count, children[i]) || !XGetWindowAttributes(dpy, children[i], &a) ||
            a.map_state != IsViewable || a.class != InputOutput)
            continue;
        if ((long)a.width * a.height > best_area) {
            best_area = (long)a.width * a.height;
            best = children[i];
        }
    }
    if (children)
        XFree(children);
    return best;
}

int main(int argc, char **argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s dralvo|inset SETTLE_MS COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
    const int dralvo = strcmp(argv[1], "dralvo") == 0;
    const double settle = atof(argv[2]);
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "no display\n");
        return 2;
    }
    Window root = DefaultRootWindow(dpy), root_ret, parent, *known = NULL;
    unsigned known_count = 0;
    XQueryTree(dpy, root, &root_ret, &parent, &known, &known_count);

    /* One shared-memory image as large as any region, grabbed at the region's size. */
    const int screen = DefaultScreen(dpy);
    XShmSegmentInfo shm;
    XImage *image = XShmCreateImage(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), ZPixmap,
                                    NULL, &shm, kMaxSide, kMaxSide);
    const size_t bytes = (size_t)image->bytes_per_line * kMaxSide;
    shm.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
    shm.readOnly = False;
    XShmAttach(dpy, &shm);
    shmctl(shm.shmid, IPC_RMID, NULL);
    XSync(dpy, False);
    char *last = malloc(bytes);
    size_t last_bytes = 0;

    const double launched = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    Window window = None;
    double last_change = -1, last_click = -1;
    int settled = 0, picture_seen = 0;
    while (now_ms() - launched < kTimeoutMs) {
        usleep(kPollUs);
        if (window == None) {
            window = new_window(dpy, known, known_count);
            if (window == None)
                continue;
        }
        XWindowAttributes a;
        Window unused;
        int ox, oy;
        if (!XGetWindowAttributes(dpy, window, &a)) {
            window = None;
            continue;
        }
        XTranslateCoordinates(dpy, window, root, 0, 0, &ox, &oy, &unused);
        int x = 16, y = 16, w = a.width - 32, h = a.height - 32;
        if (dralvo)
            x = 168, y = a.height - 265 + 40, w = 185, h = 185;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide || x + w > a.width || y + h > a.height)
            continue;
        image->width = w;
        image->height = h;
        image->bytes_per_line = w * (image->bits_per_pixel / 8);
        if (!XShmGetImage(dpy, root, image, ox + x, oy + y, AllPlanes))
            continue;
        const size_t n = (size_t)image->bytes_per_line * h;
        const double t = now_ms();
        if (dralvo && !picture_seen && t - last_click >= 100) {
            XTestFakeMotionEvent(dpy, screen, ox + 40, oy + a.height - 265 + 144, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
            XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
            XFlush(dpy);
            last_click = t;
        }
        if (n != last_bytes || memcmp(last, image->data, n) != 0) {
            memcpy(last, image->data, n);
            last_bytes = n;
            last_change = t;
            continue;
        }
        /* A picture: most pixels differ from the first one (not a blank or one-colour area). */
        const uint32_t *pixels = (const uint32_t *)image->data, first = pixels[0] & 0xffffff;
        size_t differing = 0, count = (size_t)w * h;
        for (size_t i = 0; i < count; ++i)
            differing += (pixels[i] & 0xffffff) != first;
        picture_seen = picture_seen || differing * 2 > count;
        if (differing * 2 > count && t - last_change >= settle) {
            settled = 1;
            break;
        }
    }
    if (settled)
        printf("cold_start %.1f\n", last_change - launched);
    else
        printf("cold_start timeout\n");
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    return settled ? 0 : 1;
}
