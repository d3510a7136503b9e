// The real-X test's eyes. Run with DISPLAY set:
//   xgrab <window id> <out.png>   saves what one X window shows as a PNG;
//   xgrab --cursor <out.png>      saves the pointer's current cursor and prints
//                                 "<width> <height> <hot x> <hot y>";
//   xgrab --place <window id>     prints where the window's own area is on the screen, without the
//                                 window manager's frame: "<x> <y> <width> <height>".
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// The cursor the server shows now, whichever window set it: only the X fixes extension tells.
int grabCursor(const QString& out)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "xgrab: no X display\n");
        return 1;
    }
    int eventBase = 0;
    int errorBase = 0;
    XFixesCursorImage* cursor =
        XFixesQueryExtension(display, &eventBase, &errorBase) ? XFixesGetCursorImage(display) : nullptr;
    if (!cursor) {
        std::fprintf(stderr, "xgrab: the server tells no cursor\n");
        XCloseDisplay(display);
        return 1;
    }
    QImage image(cursor->width, cursor->height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < cursor->height; ++y)
        for (int x = 0; x < cursor->width; ++x)
            // Each pixel comes as an unsigned long holding 32-bit premultiplied ARGB.
            image.setPixel(x, y, QRgb(cursor->pixels[y * cursor->width + x] & 0xFFFFFFFFu));
    std::printf("%d %d %d %d\n", cursor->width, cursor->height, cursor->xhot, cursor->yhot);
    XFree(cursor);
    XCloseDisplay(display);
    return image.save(out, "PNG") ? 0 : 1;
}

// The window's own area in screen pixels, as the server has it.
int printPlace(const QString& id)
{
    bool ok = false;
    const Window window = id.toULong(&ok, 0);
    Display* display = ok ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        std::fprintf(stderr, "xgrab: no X display or no window\n");
        return 1;
    }
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    const bool known = XGetWindowAttributes(display, window, &attributes)
                       && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    if (known)
        std::printf("%d %d %d %d\n", x, y, attributes.width, attributes.height);
    XCloseDisplay(display);
    return known ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--cursor"))
        return grabCursor(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("--place"))
        return printPlace(args.at(2));
    bool ok = false;
    const WId window = args.size() == 3 ? args.at(1).toULongLong(&ok, 0) : 0;
    if (!ok) {
        std::fprintf(stderr, "usage: xgrab <window id> <out.png> | xgrab --cursor <out.png> | xgrab --place <window id>\n");
        return 2;
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap shot = screen ? screen->grabWindow(window) : QPixmap();
    if (shot.isNull() || !shot.save(args.at(2), "PNG")) {
        std::fprintf(stderr, "xgrab: could not grab window %s\n", qPrintable(args.at(1)));
        return 1;
    }
    return 0;
}
