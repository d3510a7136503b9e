#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <cstdint>
#include <random>

// Shared helpers of the resource generator. Every picture and sound comes from a seeded
// generator, so a run always makes the same files.
namespace resgen {

class Rng {
public:
    explicit Rng(std::uint32_t seed) : m_engine(seed) {}
    double uni(double lo, double hi) { return lo + (hi - lo) * unit(); }
    int range(int lo, int hi) { return lo + int(unit() * (hi - lo + 1)) % (hi - lo + 1); }
    bool chance(double p) { return unit() < p; }
    double unit() { return double(m_engine() >> 8) / double(1u << 24); }
    double gauss()
    {
        // Sum of uniforms: close enough to a bell for noise and jitter.
        double s = 0;
        for (int i = 0; i < 6; ++i)
            s += unit();
        return (s - 3.0) / 0.7071;
    }

private:
    std::mt19937 m_engine;
};

// Shifts a colour's lightness by a factor around 1 and keeps it in range.
QColor shade(const QColor& c, double factor);
QColor mix(const QColor& a, const QColor& b, double t);

bool saveImage(const QImage& image, const QString& path, const char* format, int quality = -1);

QImage makeBoard();
bool writeCharacters(const QString& folder);
bool writeIconsAndCursors(const QString& folder);
bool writeSounds(const QString& folder);
bool writeHelpDocuments(const QString& folder);
// The desktop's icon in the usual sizes, as <folder>/<n>x<n>/<name>.png.
bool writeDesktopIcons(const QString& folder, const QString& name);

bool writeContactSheet(const QString& folder, const QString& out);

// The emoji font's family name; empty when it is not installed.
QString emojiFamily();

} // namespace resgen
