// xpresents: starts a command on $DISPLAY and writes down, on one clock, every update of its
// main window that reaches the X server and every line the command writes, so that a script can
// find the gaps between presented frames and line them up with what the program says it does.
//
//   xpresents [-t TIMEOUT_S] [-u TEXT] [-a AFTER_MS] -- command args...
//
// Times are milliseconds since just before the fork. Output on stdout, one event a line:
//   map T          the first top-level client window of at least 600x400 is mapped
//   damage T       a DAMAGE event on that window or one of its descendants
//   line T TEXT    a line the command wrote (its stdout and stderr both come here)
//   exit T STATUS  the command has ended
// With -u, the command is sent SIGTERM AFTER_MS (default 0) after the first line holding TEXT;
// it is sent SIGTERM after TIMEOUT_S (default 60) in any case, and SIGKILL 5 s after a SIGTERM.
// Build: cc -O2 xpresents.c -lX11 -lXfixes -lXdamage -o xpresents
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;  // windows may vanish between events
}

static int ndamages;
static void watch_tree(Display* d, Window w) {
    if (ndamages < 4096) {
        XDamageCreate(d, w, XDamageReportNonEmpty);
        ndamages++;
    }
    XSelectInput(d, w, StructureNotifyMask | SubstructureNotifyMask);
    Window root, parent, *kids = NULL;
    unsigned n = 0;
    if (XQueryTree(d, w, &root, &parent, &kids, &n)) {
        for (unsigned i = 0; i < n; i++) watch_tree(d, kids[i]);
        if (kids) XFree(kids);
    }
}

int main(int argc, char** argv) {
    double timeout = 60, after = 0;
    const char* until = NULL;
    int i = 1;
    for (; i < argc; i++) {
        if (!strcmp(argv[i], "--")) {
            i++;
            break;
        }
        if (!strcmp(argv[i], "-t") && i + 1 < argc)
            timeout = atof(argv[++i]);
        else if (!strcmp(argv[i], "-u") && i + 1 < argc)
            until = argv[++i];
        else if (!strcmp(argv[i], "-a") && i + 1 < argc)
            after = atof(argv[++i]);
    }
    if (i >= argc) {
        fprintf(stderr, "usage: xpresents [-t s] [-u text] [-a ms] -- cmd...\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xpresents: no display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    int damageEvent, damageError;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
        fprintf(stderr, "xpresents: the X server has no DAMAGE extension\n");
        return 2;
    }
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    int out[2];
    if (pipe(out) != 0) return 2;
    const double t0 = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        setpgid(0, 0);
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        execvp(argv[i], argv + i);
        _exit(127);
    }
    setpgid(pid, pid);
    close(out[1]);
    fcntl(out[0], F_SETFL, O_NONBLOCK);

    Window candidates[256];
    int ncandidates = 0;
    Window top = 0;
    double termAt = -1, sentTerm = -1;
    char buf[8192];
    size_t used = 0;
    int status = 0, pipeOpen = 1;
    for (;;) {
        const double t = now_ms() - t0;
        if (termAt < 0 && t > timeout * 1e3) termAt = t;
        if (termAt >= 0 && sentTerm < 0 && t >= termAt) {
            kill(-pid, SIGTERM);
            sentTerm = t;
        }
        if (sentTerm >= 0 && t > sentTerm + 5000) kill(-pid, SIGKILL);
        if (waitpid(pid, &status, WNOHANG) == pid) {
            printf("exit %.2f %d\n", now_ms() - t0, status);
            break;
        }
        struct pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {out[0], POLLIN, 0}};
        if (!XPending(d)) poll(fds, pipeOpen ? 2 : 1, 1);
        while (pipeOpen) {
            ssize_t n = read(out[0], buf + used, sizeof buf - 1 - used);
            if (n == 0) pipeOpen = 0;
            if (n <= 0) break;
            const double tl = now_ms() - t0;
            used += (size_t)n;
            buf[used] = 0;
            char* start = buf;
            char* nl;
            while ((nl = strchr(start, '\n'))) {
                *nl = 0;
                printf("line %.2f %s\n", tl, start);
                if (until && termAt < 0 && strstr(start, until)) termAt = tl + after;
                start = nl + 1;
            }
            used = (size_t)(buf + used - start);
            memmove(buf, start, used);
            if (used == sizeof buf - 1) used = 0;  // a line longer than the buffer: dropped
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            const double te = now_ms() - t0;
            if (e.type == CreateNotify && !top) {
                if (!e.xcreatewindow.override_redirect && ncandidates < 256) {
                    candidates[ncandidates++] = e.xcreatewindow.window;
                    XSelectInput(d, e.xcreatewindow.window, StructureNotifyMask);
                }
            } else if (e.type == MapNotify && !top) {
                int known = 0;
                for (int k = 0; k < ncandidates; k++) known |= candidates[k] == e.xmap.window;
                XWindowAttributes a;
                if (known && XGetWindowAttributes(d, e.xmap.window, &a) && a.width >= 600 &&
                    a.height >= 400) {
                    top = e.xmap.window;
                    printf("map %.2f\n", te);
                    watch_tree(d, top);
                    XSync(d, False);
                }
            } else if (e.type == CreateNotify && top) {
                watch_tree(d, e.xcreatewindow.window);
            } else if (e.type == damageEvent + XDamageNotify) {
                XDamageNotifyEvent* de = (XDamageNotifyEvent*)&e;
                XDamageSubtract(d, de->damage, None, None);
                if (top) printf("damage %.2f\n", te);
            }
        }
    }
    XCloseDisplay(d);
    return 0;
}
