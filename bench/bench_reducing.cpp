// Reducing pictures beyond the limits as their rows come. The reducer's cost a source pixel,
// against the float reducer it replaced (kept here as it was, the baseline; the target is half
// its time or less), and a 200 MP BMP read reduced through the decoding child against
// ImageMagick's area average (-scale) of the same file to the same size, in the same run.

#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/readers/RowReducer.h"
#include "platform/FileItem.h"
#include "platform/PictureLimits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// Both timing loops use this count; the median of five runs is the third-smallest figure.
constexpr int Runs = 5;

// The reducer before integer sums: a float multiply-add a channel and a branch a source pixel.
class FloatReducer {
public:
    // Each line buffer holds four floats for every target column, plus four more, because a source
    // pixel split across two columns adds into column first + 1, and for the last column that is
    // the target width. m_scale is the area ratio: 20000 x 2000 to 11584 x 1158 gives 13414272 /
    // 40000000, about 0.335. Each output pixel's summed weights come to about one over that, so
    // multiplying by it turns the sum into an average.
    FloatReducer(QSize source, QSize target) : m_image(target, QImage::Format_RGB32)
    {
        m_image.fill(0);
        m_columns = shares(source.width(), target.width());
        m_rows = shares(source.height(), target.height());
        const auto line = size_t(target.width()) * 4 + 4;
        m_line.assign(line, 0.0f);
        m_sums.assign(line, 0.0f);
        m_spill.assign(line, 0.0f);
        m_scale = float(double(target.width()) * target.height() / (double(source.width()) * source.height()));
    }
    // Rows must come top to bottom, each with at least the source width of pixels. Rows past the
    // source height are ignored. A row is first summed across into m_line by column share. Its
    // weighted copy then goes into m_sums for the target row it starts in, and the remainder goes
    // into m_spill for the row after it.
    void add(const QRgb* row)
    {
        if (m_next >= int(m_rows.size()))
            return;
        std::fill(m_line.begin(), m_line.end(), 0.0f);
        float* line = m_line.data();
        const int width = int(m_columns.size());
        for (int x = 0; x < width; ++x) {
            const QRgb p = row[x];
            // QRgb keeps blue in the low byte, so c[0] is blue and c[2] is red; flush reverses the
            // order back when it calls qRgb.
            const float c[4] = {float(p & 0xFF), float((p >> 8) & 0xFF), float((p >> 16) & 0xFF), float(p >> 24)};
            const Share s = m_columns[size_t(x)];
            float* at = line + size_t(s.first) * 4;
            // A weight of 1 means the source pixel lies wholly inside one target column, so
            // nothing spills into the next one.
            if (s.weight >= 1.0f) {
                for (int k = 0; k < 4; ++k)
                    at[k] += c[k];
            } else {
                for (int k = 0; k < 4; ++k) {
                    at[k] += c[k] * s.weight;
                    at[k + 4] += c[k] * (1.0f - s.weight);
                }
            }
        }
        const Share s = m_rows[size_t(m_next++)];
        // When reducing, the step is below 1, so a row's first target row moves on by at most one.
        // One flush therefore finishes the current row, and the spill becomes the new sums.
        if (s.first > m_current) {
            flush();
            m_current = s.first;
        }
        const size_t n = size_t(m_image.width()) * 4;
        for (size_t i = 0; i < n; ++i)
            m_sums[i] += line[i] * s.weight;
        if (s.weight < 1.0f)
            for (size_t i = 0; i < n; ++i)
                m_spill[i] += line[i] * (1.0f - s.weight);
    }
    // The first flush writes the current row. The second writes the spill carried into the row
    // after it, unless that row is past the image. The image is moved out, so the reducer is spent
    // afterwards.
    QImage take()
    {
        flush();
        ++m_current;
        flush();
        return std::move(m_image);
    }

private:
    struct Share {
        int first;
        float weight;
    };
    // With source 20000 and target 11584 the step is 0.5792. Pixel 0 spans 0 to 0.5792 and goes
    // wholly to column 0 with weight 1. Pixel 1 starts at 0.5792 and ends at the column edge 1, so
    // it gives 0.4208 / 0.5792, about 0.7265, to column 0 and the remaining 0.2735 to column 1.
    // The min with target - 1 keeps a start rounded up to the target inside the image.
    static std::vector<Share> shares(int source, int target)
    {
        const double step = double(target) / source;
        std::vector<Share> out(static_cast<size_t>(source));
        for (int i = 0; i < source; ++i) {
            const double start = i * step;
            const int first = std::min(target - 1, int(start));
            const double end = std::min(double(first + 1), start + step);
            out[size_t(i)] = {first, float(std::clamp((end - start) / step, 0.0, 1.0))};
        }
        return out;
    }
    void flush()
    {
        // Rows past the image are dropped, which is where the last spill goes when it falls beyond
        // the final row.
        if (m_current >= m_image.height())
            return;
        auto* out = reinterpret_cast<QRgb*>(m_image.scanLine(m_current));
        for (int x = 0; x < m_image.width(); ++x) {
            int c[4];
            for (int k = 0; k < 4; ++k)
                c[k] = std::clamp(int(std::lround(m_sums[size_t(x) * 4 + size_t(k)] * m_scale)), 0, 255);
            out[x] = qRgb(c[2], c[1], c[0]);
        }
        // The spill becomes the next row's sums, and an emptied buffer takes the spill's place.
        std::swap(m_sums, m_spill);
        std::fill(m_spill.begin(), m_spill.end(), 0.0f);
    }

    QImage m_image;
    std::vector<Share> m_columns;
    std::vector<Share> m_rows;
    std::vector<float> m_line;
    std::vector<float> m_sums;
    std::vector<float> m_spill;
    float m_scale = 0;
    // m_next indexes the next source row; m_current is the target row being summed into m_sums.
    int m_next = 0;
    int m_current = 0;
};

// The process's processor time, which a busy machine's other work does not add to.
double cpuSeconds()
{
    timespec t {};
    // This clock counts every thread of the process, so a reducer that used several threads would
    // be charged for all of them.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// For an odd count the middle value; for an even count the upper of the two middle values.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nanoseconds a source pixel, reducing 20000 x 2000 pixels (16 distinct rows over and over) to
// the fit rule's proportions.
template <typename Reducer>
double nsPerPixel()
{
    const QSize source(20000, 2000);
    const QSize target(11584, 1158);
    // Only 16 rows are generated; add cycles through them with y % 16.
    std::vector<QRgb> rows(size_t(source.width()) * 16);
    quint32 seed = 12345;
    for (QRgb& p : rows) {
        // A linear congruential sequence from a fixed seed gives both reducers the same pixels;
        // the alpha byte is forced opaque.
        seed = seed * 1664525u + 1013904223u;
        p = seed | 0xFF000000u;
    }
    std::vector<double> runs;
    for (int i = 0; i < Runs; ++i) {
        const double start = cpuSeconds();
        // Constructing the reducer falls inside the timed span, so its set-up counts too.
        Reducer reducer(source, target);
        for (int y = 0; y < source.height(); ++y)
            reducer.add(rows.data() + size_t(y % 16) * size_t(source.width()));
        const QImage image = reducer.take();
        // A wrong size makes the figure -1, which then shows in the printed line.
        if (image.size() != target)
            return -1;
        // Processor seconds per source pixel, in nanoseconds: the total divided by the 40000000
        // pixels.
        runs.push_back((cpuSeconds() - start) * 1e9 / (double(source.width()) * source.height()));
    }
    return median(runs);
}

struct IntegerReducer : readers::RowReducer {
    // RowReducer is given the (source, target) constructor that nsPerPixel builds, with the format
    // fixed to RGB32.
    IntegerReducer(QSize source, QSize target) : readers::RowReducer(source, target, QImage::Format_RGB32) { }
};

// A 24-bit BMP of w x h pixels, bottom-up, of a smooth pattern with grain, written directly.
bool writeBmp(const QString& path, int w, int h)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Each BMP row is padded to a multiple of 4 bytes: 5 pixels take 15 bytes, padded to 16, while
    // 20000 pixels take 60000 bytes and need no padding.
    const qint64 rowBytes = (qint64(w) * 3 + 3) / 4 * 4;
    QByteArray header(54, '\0');
    auto* d = reinterpret_cast<uchar*>(header.data());
    d[0] = 'B', d[1] = 'M';
    qToLittleEndian<quint32>(quint32(54 + rowBytes * h), d + 2);
    qToLittleEndian<quint32>(54, d + 10);
    qToLittleEndian<quint32>(40, d + 14);
    // A positive height marks the rows as stored bottom-up.
    qToLittleEndian<qint32>(w, d + 18);
    qToLittleEndian<qint32>(h, d + 22);
    qToLittleEndian<quint16>(1, d + 26);
    qToLittleEndian<quint16>(24, d + 28);
    if (file.write(header) != header.size())
        return false;
    QByteArray row(rowBytes, '\0');
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The top 4 bits of the hash give grain from 0 to 15.
            const int grain = int((quint32(x) * 2654435761u ^ quint32(y) * 40503u) >> 28);
            row[x * 3] = char((x / 40 + grain) & 0xFF);
            row[x * 3 + 1] = char((y / 40 + grain) & 0xFF);
            row[x * 3 + 2] = char(((x + y) / 80) & 0xFF);
        }
        if (file.write(row) != row.size())
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double before = nsPerPixel<FloatReducer>();
    const double after = nsPerPixel<IntegerReducer>();
    std::printf("bench_reducing: RowReducer %.2f ns a source pixel (processor time), the float reducer before "
                "it %.2f ns: %.2fx faster (target 2x or more)\n",
                after, before, before / after);
    // Flushed so the first figure shows before the long BMP part starts.
    std::fflush(stdout);

    const QString helper = PictureDecoderProcess::helperPath();
    if (helper.isEmpty()) {
        std::printf("%s not built beside the benchmark, no BMP row\n", PictureDecoderProcess::ProgramName);
        return 0;
    }
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("big.bmp"));
    const int w = 20000, h = 10000;
    if (!writeBmp(bmp, w, h)) {
        std::printf("cannot write the BMP\n");
        return 1;
    }
    // Both decoders are held to this same size.
    const QSize reduced = PictureLimits::fitSize(w, h);
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    // The system's policy refuses pictures over 16K a side at once: a policy of the benchmark's
    // own lets ImageMagick read the whole picture, as the decoder does.
    QFile policy(dir.filePath(QStringLiteral("policy.xml")));
    if (!policy.open(QIODevice::WriteOnly)
        || policy.write("<policymap>\n"
                        "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                        "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                        "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                        "  <policy domain=\"resource\" name=\"memory\" value=\"2GiB\"/>\n"
                        "  <policy domain=\"resource\" name=\"disk\" value=\"4GiB\"/>\n"
                        "</policymap>\n")
               < 0) {
        std::printf("cannot write ImageMagick's policy\n");
        return 1;
    }
    policy.close();
    QProcessEnvironment magickEnvironment = QProcessEnvironment::systemEnvironment();
    // ImageMagick looks for its configuration in this folder, where the policy above is read from.
    magickEnvironment.insert(QStringLiteral("MAGICK_CONFIGURE_PATH"), dir.path());
    std::vector<double> ours, theirs;
    bool ok = true;
    bool magickOk = true;
    for (int i = 0; i < Runs && ok; ++i) {
        QElapsedTimer t;
        t.start();
        // The time includes starting the helper and reading the whole file.
        const auto list = PictureDecoderProcess::Load(platform::FileItem(bmp), helper, PictureDecoderProcess::limits());
        // A failure ends the loop after this run, but its time is still recorded.
        ok = list && list->Count() == 1 && list->Get(0).size() == reduced;
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        if (convert.isEmpty())
            continue;
        t.restart();
        QProcess magick;
        magick.setProcessEnvironment(magickEnvironment);
        // The "!" makes ImageMagick take the exact size, ignoring the aspect ratio; null: throws
        // the result away, so no file writing is timed.
        magick.start(convert, {QStringLiteral("-limit"), QStringLiteral("memory"), QStringLiteral("2GiB"), bmp,
                               QStringLiteral("-scale"),
                               QStringLiteral("%1x%2!").arg(reduced.width()).arg(reduced.height()), QStringLiteral("null:")});
        magick.waitForFinished(300000);
        theirs.push_back(double(t.nsecsElapsed()) / 1e6);
        // Once any run fails, magickOk stays false for the rest.
        magickOk = magickOk && magick.exitStatus() == QProcess::NormalExit && magick.exitCode() == 0;
    }
    // Shifting by 20 gives the size in MiB.
    std::printf("200 MP BMP (%lld MB) read at %d x %d through the decoding child: %.1f ms%s",
                QFile(bmp).size() >> 20, reduced.width(), reduced.height(), median(ours), ok ? "" : " (FAILED)");
    if (theirs.empty())
        std::printf("; convert not installed (scripts/install-deps installs it)\n");
    else
        std::printf(", ImageMagick -scale %.1f ms%s, ratio %.2f\n", median(theirs), magickOk ? "" : " (FAILED)",
                    median(ours) / median(theirs));
    // The exit code depends on the child decoder alone; ImageMagick failing only marks its figure.
    return ok ? 0 : 1;
}
