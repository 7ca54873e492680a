/* Watches what the X server shows of one program's window while the program starts, for the
 * benchmarks and desktop tests that judge what the user sees:
 *
 *   xframes
 *
 * The window is the first one that the window manager takes on after xframes has started. It prints
 * "ready" once it watches the screen (start the program after that line), then one JSON line each
 * time it has read the window's contents after they changed:
 *   {"ms":<drawn, CLOCK_MONOTONIC ms>,"colours":<distinct colours>,"dominant":"#rrggbb","share":<its share>}
 * Drawing that comes while the window is being read is seen in the next reading, so a reading can
 * hold several frames; "ms" is the server's time of the first drawing it holds that the reading before
 * did not. Runs until it is ended or the display goes.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xdamage.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

static double monotonic_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (double)ts.tv_sec * 1e3 + (double)ts.tv_nsec / 1e6;
}

/* The server stamps events with its own CLOCK_MONOTONIC in milliseconds, cut to 32 bits. */
static double server_ms(Time stamp) {
  const double now = monotonic_ms();
  const uint32_t behind = (uint32_t)((uint32_t)(uint64_t)now - (uint32_t)stamp);
  return now - (double)behind;
}

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0; /* the window may go away between two requests */
}

static unsigned long window_property(Display* d, Window w, Atom name, Window** items) {
  Atom type;
  int format;
  unsigned long count = 0, after;
  unsigned char* data = NULL;
  if (XGetWindowProperty(d, w, name, 0, 4096, False, XA_WINDOW, &type, &format, &count, &after, &data) != Success ||
      format != 32) {
    if (data) XFree(data);
    *items = NULL;
    return 0;
  }
  *items = (Window*)data;
  return count;
}

/* The first window of the window manager's client list that is not in `known`, which becomes the
 * list as it is now. The server hands the identifiers of a program that has ended to the next one,
 * so a window is new when it joins the list, whatever its identifier. */
static Window new_window(Display* d, Atom client_list, Window** known, unsigned long* known_count) {
  Window* clients;
  Window found = None;
  const unsigned long n = window_property(d, DefaultRootWindow(d), client_list, &clients);
  for (unsigned long i = 0; i < n && found == None; i++) {
    unsigned long j = 0;
    while (j < *known_count && (*known)[j] != clients[i]) j++;
    if (j == *known_count) found = clients[i];
  }
  if (*known) XFree(*known);
  *known = clients;
  *known_count = n;
  return found;
}

/* Colour counts of one reading: open addressing over the 24-bit colours. */
#define SLOTS (1u << 18)
static uint32_t keys[SLOTS];
static uint32_t counts[SLOTS];

static void describe(const XImage* image, double ms) {
  memset(counts, 0, sizeof counts);
  unsigned long distinct = 0, total = 0;
  uint32_t best = 0, best_count = 0;
  for (int y = 0; y < image->height; y++) {
    const uint32_t* row = (const uint32_t*)(image->data + (size_t)y * image->bytes_per_line);
    for (int x = 0; x < image->width;) {
      const uint32_t colour = row[x] & 0xFFFFFFu;
      int run = 1;
      while (x + run < image->width && (row[x + run] & 0xFFFFFFu) == colour) run++;
      x += run;
      total += (unsigned long)run;
      uint32_t slot = (colour * 2654435761u) >> 14;
      while (counts[slot] && keys[slot] != colour) slot = (slot + 1) & (SLOTS - 1);
      if (!counts[slot]) {
        if (distinct >= SLOTS / 2) continue; /* far beyond any figure the readers look at */
        keys[slot] = colour;
        distinct++;
      }
      counts[slot] += (uint32_t)run;
      if (counts[slot] > best_count) {
        best_count = counts[slot];
        best = colour;
      }
    }
  }
  printf("{\"ms\":%.1f,\"colours\":%lu,\"dominant\":\"#%06X\",\"share\":%.4f}\n", ms, distinct, best,
         total ? (double)best_count / (double)total : 0.0);
  fflush(stdout);
}

int main(int argc, char** argv) {
  (void)argv;
  if (argc != 1) {
    fprintf(stderr, "usage: xframes\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "xframes: cannot open the display\n");
    return 1;
  }
  int damage_event, damage_error;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
    fprintf(stderr, "xframes: the X server has no DAMAGE extension\n");
    return 1;
  }
  if (!XShmQueryExtension(d)) {
    fprintf(stderr, "xframes: the X server has no MIT-SHM extension\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  /* Read through shared memory: a plain GetImage of a large window holds the server for tens of
   * milliseconds, which would slow down the very drawing that is being watched. */
  Screen* screen = DefaultScreenOfDisplay(d);
  const Window root = RootWindowOfScreen(screen);
  XShmSegmentInfo segment;
  XImage* image = XShmCreateImage(d, DefaultVisualOfScreen(screen), (unsigned)DefaultDepthOfScreen(screen), ZPixmap,
                                  NULL, &segment, (unsigned)WidthOfScreen(screen), (unsigned)HeightOfScreen(screen));
  if (!image || image->bits_per_pixel != 32) {
    fprintf(stderr, "xframes: the screen is not 32 bits per pixel\n");
    return 1;
  }
  segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * (size_t)image->height, IPC_CREAT | 0600);
  segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
  segment.readOnly = False;
  if (segment.shmid < 0 || segment.shmaddr == (char*)-1 || !XShmAttach(d, &segment)) {
    fprintf(stderr, "xframes: no shared memory for the screen's image\n");
    return 1;
  }
  XSync(d, False);
  shmctl(segment.shmid, IPC_RMID, NULL);         /* gone once both sides have detached */
  XShmGetImage(d, root, image, 0, 0, AllPlanes); /* the first reading maps the memory in: not while watching */
  const int full_width = image->width, full_height = image->height;

  /* The root window's damage covers every window on the screen, so nothing drawn before the
   * program's window is known can be missed; the client list says when it is known. */
  const Damage damage = XDamageCreate(d, root, XDamageReportRawRectangles);
  const Atom client_list = XInternAtom(d, "_NET_CLIENT_LIST", False);
  XSelectInput(d, root, PropertyChangeMask);
  Window* known;
  unsigned long known_count = window_property(d, root, client_list, &known);
  XSync(d, False);
  printf("ready\n");
  fflush(stdout);

  Window target = None;
  unsigned long read_serial = 0; /* drawing stamped before this request is in the last reading */
  double unread = -1;            /* server time of the first drawing since the last reading */
  for (;;) {
    XEvent event;
    XNextEvent(d, &event);
    if (event.type == damage_event + XDamageNotify && event.xany.serial >= read_serial && unread < 0) {
      unread = server_ms(((XDamageNotifyEvent*)&event)->timestamp);
    } else if (event.type == PropertyNotify && event.xproperty.atom == client_list && target == None) {
      target = new_window(d, client_list, &known, &known_count);
      if (target != None && unread < 0) unread = server_ms(event.xproperty.time); /* a first reading */
    }
    if (XPending(d) || unread < 0) continue; /* everything that has come first, then one reading */
    XWindowAttributes attributes;
    if (target == None || !XGetWindowAttributes(d, target, &attributes) || attributes.map_state != IsViewable)
      continue; /* read once it can be read */
    XDamageSubtract(d, damage, None, None);
    /* The server writes the window's rows one after the other, as wide as the window. */
    image->width = attributes.width < full_width ? attributes.width : full_width;
    image->height = attributes.height < full_height ? attributes.height : full_height;
    image->bytes_per_line = image->width * 4;
    read_serial = NextRequest(d);
    if (XShmGetImage(d, target, image, 0, 0, AllPlanes)) describe(image, unread);
    unread = -1;
  }
}
