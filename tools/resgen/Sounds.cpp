// The two game sounds, synthesized: a light "tic-tac" for a discovery and a small crowd's applause.
#include "Resgen.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace resgen {

namespace {

// A mono 16-bit PCM WAV file.
bool writeWav(const QString& path, const std::vector<double>& samples, int rate)
{
    // The peak starts just above zero so a silent buffer never divides by zero. The gain scales
    // the loudest sample to 0.85 of full scale: a peak of 2.0 gives a gain of 0.425.
    double peak = 1e-9;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    const double gain = 0.85 / peak;
    QByteArray data;
    data.reserve(int(samples.size()) * 2);
    for (double s : samples) {
        // Each sample is clamped to -1..1, then scaled to 16 bits and rounded. For example, 0.85
        // becomes lround(27851.95) = 27852.
        const qint16 v = qint16(std::lround(std::clamp(s * gain, -1.0, 1.0) * 32767));
        // WAV stores every field little-endian, so the sample bytes are swapped on big-endian
        // hosts.
        const quint16 le = qToLittleEndian(quint16(v));
        data.append(reinterpret_cast<const char*>(&le), 2);
    }
    auto u32 = [](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&le), 4);
    };
    auto u16 = [](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        return QByteArray(reinterpret_cast<const char*>(&le), 2);
    };
    QByteArray file;
    // The RIFF size counts everything after its own field: 4 bytes of "WAVE", 24 of the fmt chunk
    // and 8 of the data header make the 36, plus the samples.
    file += "RIFF" + u32(quint32(36 + data.size())) + "WAVE";
    // The fmt chunk holds: chunk size 16, format 1 (PCM), 1 channel, the sample rate, a byte rate
    // of rate × 2, a block align of 2 and 16 bits per sample.
    file += "fmt " + u32(16) + u16(1) + u16(1) + u32(quint32(rate)) + u32(quint32(rate * 2)) + u16(2) + u16(16);
    file += "data" + u32(quint32(data.size())) + data;
    QFile out(path);
    // A short write counts as a failure, the same as a failed open.
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("wrote %s (%.2f s)\n", qPrintable(path), double(samples.size()) / rate);
    return true;
}

// Adds a 50 ms decaying click into out, starting at `at` seconds and cut at the buffer's end. The
// 6 ms envelope is down to about exp(-8.3) ≈ 0.00024 by the end. The second partial at 2.7 × pitch
// is inharmonic, and the noise covers only the first 2 ms, which gives the attack.
void click(std::vector<double>& out, int rate, double at, double pitch, double amplitude, Rng& rng)
{
    const int start = int(at * rate);
    const int length = int(0.05 * rate);
    for (int i = 0; i < length && start + i < int(out.size()); ++i) {
        const double t = double(i) / rate;
        const double env = std::exp(-t / 0.006);
        const double tone = std::sin(2 * M_PI * pitch * t) + 0.4 * std::sin(2 * M_PI * pitch * 2.7 * t);
        const double noise = t < 0.002 ? rng.uni(-1, 1) : 0.0;
        out[size_t(start + i)] += amplitude * env * (tone + noise);
    }
}

// Makes 0.18 s at 44100 Hz, which is 7938 samples. The two clicks are 90 ms apart, and the second
// is lower and softer. The fixed seed keeps the noise the same on every run.
std::vector<double> tick()
{
    const int rate = 44100;
    std::vector<double> s(int(0.18 * rate), 0.0);
    Rng rng(7);
    click(s, rate, 0.0, 2600, 1.0, rng);
    click(s, rate, 0.09, 1900, 0.8, rng);
    return s;
}

// The buffer is 3.6 s at the given rate, so 79380 samples at 22050 Hz, filled by 24 clappers with
// their own seeded pace, loudness and tone.
std::vector<double> applause(int rate)
{
    const double seconds = 3.6;
    std::vector<double> s(size_t(seconds * rate), 0.0);
    Rng rng(1312);
    // Each clapper claps at a steady pace of their own; each clap is a short burst of filtered noise.
    for (int person = 0; person < 24; ++person) {
        const double pace = rng.uni(0.17, 0.3);
        const double loudness = rng.uni(0.3, 1.0);
        const double brightness = rng.uni(0.2, 0.6);
        double t = rng.uni(0.0, 0.4);
        // Each clapper stops between 2.2 and 3.4 s, so the crowd thins out before the fade.
        const double stop = seconds - rng.uni(0.2, 1.4);
        while (t < stop) {
            const int start = int(t * rate);
            const double decay = rng.uni(0.004, 0.011);
            double low = 0;
            double prev = 0;
            for (int i = 0; i < int(0.06 * rate) && start + i < int(s.size()); ++i) {
                const double n = rng.uni(-1, 1);
                // A larger brightness makes the low pass follow the noise faster, which lets more
                // treble through.
                low += brightness * (n - low);       // one-pole low pass
                const double band = low - prev * 0.85; // and a gentle high pass
                prev = low;
                s[size_t(start + i)] += loudness * std::exp(-double(i) / rate / decay) * band;
            }
            // The pace is jittered by ±15%: a pace of 0.2 s gives gaps of 0.17 to 0.23 s.
            t += pace * rng.uni(0.85, 1.15);
        }
    }
    // Swell in, fade out.
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / rate;
        // The gain ramps up over the first 0.25 s and down over the last second. At t = 3.1 s the
        // factor is min(1, 12.4) × 0.5 = 0.5.
        s[i] *= std::min(1.0, t / 0.25) * std::min(1.0, (seconds - t) / 1.0);
    }
    return s;
}

} // namespace

bool writeSounds(const QString& folder)
{
    bool ok = writeWav(folder + QStringLiteral("/tictacshutup__light.wav"), tick(), 44100);
    // The writeWav call comes before `&& ok` so the applause is written even when the tick failed.
    ok = writeWav(folder + QStringLiteral("/applause_smallcrowd.wav"), applause(22050), 22050) && ok;
    return ok;
}

} // namespace resgen
