/* Small X11 client for the desktop tests: asks the window manager to change a window's state or to
 * close it, the way a user's click on the title bar would. xdotool in Debian lacks both.
 *
 *   xctl unmaximize <window id>   remove _NET_WM_STATE_MAXIMIZED_VERT/_HORZ
 *   xctl maximize <window id>     add them
 *   xctl close <window id>        send WM_DELETE_WINDOW (the close button)
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int wm_state(Display* d, Window w, long action) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = action; /* 0 remove, 1 add */
  e.xclient.data.l[1] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_VERT", False);
  e.xclient.data.l[2] = (long)XInternAtom(d, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
  e.xclient.data.l[3] = 1; /* source: application */
  return XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e) ? 0 : 1;
}

static int close_window(Display* d, Window w) {
  XEvent e;
  memset(&e, 0, sizeof e);
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = CurrentTime;
  e.xclient.data.l[1] = 2; /* source: pager, i.e. the user */
  return XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e) ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: xctl unmaximize|maximize|close <window id>\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xctl: cannot open display\n");
    return 1;
  }
  Window w = (Window)strtoul(argv[2], NULL, 0);
  int rc;
  if (strcmp(argv[1], "unmaximize") == 0)
    rc = wm_state(d, w, 0);
  else if (strcmp(argv[1], "maximize") == 0)
    rc = wm_state(d, w, 1);
  else if (strcmp(argv[1], "close") == 0)
    rc = close_window(d, w);
  else {
    fprintf(stderr, "xctl: unknown action %s\n", argv[1]);
    rc = 2;
  }
  XSync(d, False);
  XCloseDisplay(d);
  return rc;
}
