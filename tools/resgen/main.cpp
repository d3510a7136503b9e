/*
 * Entry point of the resource generator, plus the colour and image helpers that the generators
 * share. main picks its mode from the argument count: a contact sheet of a folder, the desktop
 * icons, or the full resource set. The full set first checks for the emoji font and makes the
 * documentation folder. It then writes the board, the characters, the icons and cursors, the
 * sounds and the help documents. Every writer runs even after one fails. The exit code is 1 if any
 * writer failed, and 2 for bad usage or a missing font. saveImage is the common sink that reports
 * each written picture.
 */
#include "Resgen.h"

#include <QDir>
#include <QFileInfoList>
#include <QPainter>
#include <QGuiApplication>
#include <QImageWriter>
#include <algorithm>
#include <cstdio>

namespace resgen {

QColor shade(const QColor& c, double factor)
{
    // Each RGB channel is multiplied, rounded and clamped, and alpha is kept. (200, 100, 50) × 1.5
    // gives (255, 150, 75).
    auto ch = [factor](int v) { return std::clamp(int(v * factor + 0.5), 0, 255); };
    return QColor(ch(c.red()), ch(c.green()), ch(c.blue()), c.alpha());
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // Linear interpolation per channel, alpha included: t = 0 gives a and t = 1 gives b. Results
    // outside 0..255 are clamped.
    auto ch = [t](int x, int y) { return std::clamp(int(x + (y - x) * t + 0.5), 0, 255); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()),
                  ch(a.alpha(), b.alpha()));
}

bool saveImage(const QImage& image, const QString& path, const char* format, int quality)
{
    QImageWriter writer(path, format);
    // A negative quality leaves the writer's default.
    if (quality >= 0)
        writer.setQuality(quality);
    // Only the exact format string "tif" turns on compression; "tiff" does not.
    if (QByteArray(format) == "tif")
        writer.setCompression(1); // LZW keeps the cursors small
    if (!writer.write(image)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    // The path is printed relative to the working directory.
    std::printf("wrote %s (%d x %d)\n", qPrintable(QDir::current().relativeFilePath(path)),
                image.width(), image.height());
    return true;
}

// A contact sheet of every picture in a folder, on a checkerboard so transparency shows, each
// with its name and size: to look over the output at a glance.
bool writeContactSheet(const QString& folder, const QString& out)
{
    // Sorting by name keeps the sheet's order the same from run to run.
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png"), QStringLiteral("*.tif"),
         QStringLiteral("*.tiff")},
        QDir::Files, QDir::Name);
    const int cell = 240;
    const int columns = 6;
    // Rows round up: 7 files in 6 columns give 2 rows.
    const int rows = int((files.size() + columns - 1) / columns);
    // Each row is 36 pixels taller than a cell, to leave room for the caption.
    QImage sheet(columns * cell, rows * (cell + 36), QImage::Format_RGB32);
    sheet.fill(QColor(60, 60, 60));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    for (int i = 0; i < files.size(); ++i) {
        const QImage image(files.at(i).filePath());
        // The box is inset 8 pixels inside its 240-pixel cell, which leaves a 224-pixel square.
        const QRect box((i % columns) * cell + 8, (i / columns) * (cell + 36) + 8, cell - 16, cell - 16);
        // Draws a checkerboard of 12-pixel squares clipped to the box. The colour alternates with
        // the parity of the column plus the row.
        for (int y = box.top(); y < box.bottom(); y += 12)
            for (int x = box.left(); x < box.right(); x += 12)
                p.fillRect(QRect(x, y, 12, 12).intersected(box),
                           ((x - box.left()) / 12 + (y - box.top()) / 12) % 2 ? QColor(200, 200, 200) : Qt::white);
        if (!image.isNull()) {
            const QSize fitted = image.size().scaled(box.size(), Qt::KeepAspectRatio);
            // A picture that fits is drawn at its own size, and a larger one is scaled down with
            // its aspect kept; none is enlarged.
            const QSize shown = image.width() <= box.width() && image.height() <= box.height() ? image.size() : fitted;
            p.drawImage(QRect(box.center() - QPoint(shown.width() / 2, shown.height() / 2), shown), image);
        }
        p.setPen(Qt::white);
        // A file that does not load still gets a caption, showing its null size of 0 x 0.
        p.drawText(QRect(box.left(), box.bottom() + 4, box.width(), 36), Qt::AlignHCenter | Qt::TextWordWrap,
                   QStringLiteral("%1\n%2 x %3").arg(files.at(i).fileName()).arg(image.width()).arg(image.height()));
    }
    // The painter must end before the sheet is saved, so that all drawing is in the image.
    p.end();
    return saveImage(sheet, out, "png");
}

} // namespace resgen

int main(int argc, char** argv)
{
    // Offscreen: the generator draws into images only and runs without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The sheet mode needs exactly four arguments: program, flag, folder and output file.
    if (args.size() == 4 && args.at(1) == QLatin1String("--sheet"))
        return resgen::writeContactSheet(args.at(2), args.at(3)) ? 0 : 1;
    if (args.size() == 3 && args.at(1) == QLatin1String("--icons"))
        return resgen::writeDesktopIcons(args.at(2), QStringLiteral("example.brandolfen.Quorvelle")) ? 0 : 1;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: resgen <resources folder>\n       resgen --icons <icons folder>\n"
                             "       resgen --sheet <resources folder> <out.png>\n");
        return 2;
    }
    // The font is checked before anything is written, so a missing font leaves the folder
    // untouched.
    if (resgen::emojiFamily().isEmpty()) {
        std::fprintf(stderr, "the Noto Color Emoji font is missing (apt-get install fonts-noto-color-emoji)\n");
        return 2;
    }
    // An absolute path makes the printed names relative to the working directory.
    const QString folder = QDir(args.at(1)).absolutePath();
    if (!QDir().mkpath(folder + QStringLiteral("/Documentation Mac")))
        return 1;

    bool ok = resgen::saveImage(resgen::makeBoard(), folder + QStringLiteral("/Castle Neuschwanstein.jpg"),
                                "jpg", 85);
    // Each writer call comes before `&& ok`, so it runs whatever the earlier results were.
    ok = resgen::writeCharacters(folder) && ok;
    ok = resgen::writeIconsAndCursors(folder) && ok;
    ok = resgen::writeSounds(folder) && ok;
    ok = resgen::writeHelpDocuments(folder + QStringLiteral("/Documentation Mac")) && ok;
    return ok ? 0 : 1;
}
