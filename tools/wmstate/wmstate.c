/* Keeps the WM_STATE property of the top-level windows on a display without a
 * window manager, and does nothing else: no frames, no placement, no focus.
 *
 * Wine waits for a window manager to confirm that a managed window is shown
 * before it hides that window again, and gives up only after two seconds. On a
 * bare Xvfb nobody confirms, so every dialog or message box that closes costs
 * those two seconds. This program answers as a window manager would: "normal"
 * once a window is mapped, "withdrawn" once it is unmapped.
 *
 *   wmstate     runs on $DISPLAY until the display closes; prints "ready" once
 *               it watches the screen
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <stdio.h>

enum { kWithdrawnState = 0, kNormalState = 1 };

/* A window may be gone by the time its event is read. */
static int IgnoreErrors(Display* display, XErrorEvent* error) {
  (void)display, (void)error;
  return 0;
}

static void SetState(Display* display, Atom wmState, Window window, long state) {
  const long value[2] = {state, None};
  XChangeProperty(display, window, wmState, wmState, 32, PropModeReplace, (const unsigned char*)value, 2);
  XFlush(display);
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "wmstate: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);
  for (;;) {
    XEvent e;
    XNextEvent(display, &e);
    if (e.type == MapNotify && e.xmap.event == root && !e.xmap.override_redirect)
      SetState(display, wmState, e.xmap.window, kNormalState);
    else if (e.type == UnmapNotify && e.xunmap.event == root)  /* also a client's withdraw notice */
      SetState(display, wmState, e.xunmap.window, kWithdrawnState);
  }
}
