#include "shell/PreferencesFile.h"

#include "common/TextInputStream.h"
#include "common/TextOutputStream.h"
#include "common/TextValue.h"
#include "platform/Environment.h"
#include "update/ModUpdate.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace {

bool isTrue(const QString& line)
{
    return line == QLatin1String("true");
}

QString boolText(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// "###.00000" in the system's locale, whatever language the game speaks: five decimals, no
// grouping, no leading zero.
QString formatLength(double value)
{
    QLocale locale = platform::Environment::instance().systemLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    QString text = locale.toString(std::fabs(value), 'f', 5);
    if (text.startsWith(QLatin1Char('0')) && text.size() > 1 && !text.at(1).isDigit())
        text.remove(0, 1);
    return value < 0 ? QStringLiteral("-") + text : text;
}

// The lines of the text one after the other, each named for the report of a text that ends
// too soon.
class LineReader {
public:
    explicit LineReader(const QByteArray& bytes) : m_in(bytes) {}

    QString line(const char* item)
    {
        m_item = item;
        return m_in.ReadLine();
    }
    int integer(const char* item) { return TextValue::IntegerOf(line(item)); }
    // For the readers of other modules, which take the stream itself.
    TextInputStream& stream(const char* item)
    {
        m_item = item;
        return m_in;
    }

    const char* item() const { return m_item; }
    qsizetype linesRead() const { return m_in.linesRead(); }

private:
    TextInputStream m_in;
    const char* m_item = "";
};

} // namespace

PreferencesFile::ReadResult PreferencesFile::fromBytes(const QByteArray& bytes)
{
    ReadResult result;
    PreferencesFile& p = result.file;
    p.PrefsVersion = 0; // until its line is read: a text that lacks it holds nothing
    LineReader in(bytes);
    int count = 0;
    int block = -1;
    try {
        in.line("PrefsVersion");
        p.PrefsVersion = in.integer("format version");
        in.line("Ref Length");
        bool realOk = false;
        const double length = TextValue::RealOf(in.line("reference length"), &realOk);
        p.Longueur = realOk ? length : std::numeric_limits<double>::quiet_NaN();
        in.line("Units");
        p.Unit = in.integer("unit");
        in.line("Langage");
        p.Langage = in.integer("language");
        in.line("Orientation");
        p.Orientation = in.integer("orientation");
        in.line("Old MW position");
        p.WindowTop = in.integer("window top");
        p.WindowLeft = in.integer("window left");

        p.CheckAtStart = ReadUpdatePreferences(in.stream("CheckAtStart"));

        if (p.holds(Item::AutomaticLanguage))
            p.AutoLangage = in.integer("automatic language") == 1;

        if (p.holds(Item::Characters)) {
            in.line("Liste des personnages visible");
            count = qMax(0, in.integer("character count"));
            // Grown one whole block at a time, so a count larger than the text holds never
            // allocates more than its lines.
            p.Characters.emplace();
            for (block = 0; block < count; ++block) {
                Character c;
                c.IsVisible = isTrue(in.line("visible"));
                if (p.holds(Item::NotDeleted))
                    c.IsNotDeleted = isTrue(in.line("not deleted"));
                if (p.holds(Item::Places)) {
                    c.Xmid = in.integer("x");
                    c.Ymid = in.integer("y");
                }
                if (p.holds(Item::Colours))
                    c.BgkColor = readColor(in.stream("colour"));
                p.Characters->append(c);
            }
            block = -1;
        }

        p.LastPictFolder = p.holds(Item::PictFolder) ? in.line("picture folder") : QString();

        if (p.holds(Item::AddedCount)) {
            in.line("Personnages not BuildIn");
            p.NbAddedPict = qMax(0, in.integer("added pictures"));
        }

        if (p.holds(Item::Loupe)) {
            in.line("Position de la loupe");
            const int x = in.integer("loupe left");
            const int y = in.integer("loupe top");
            p.Loupe = QPoint(x, y);
        }

        if (p.holds(Item::Difficulty)) {
            p.Difficulty = qBound(0, in.integer("difficulty"), 1);
            p.ShowResults = isTrue(in.line("show results"));
        }

        p.VignetteX = in.integer("score thumbnail left");
        p.VignetteY = in.integer("score thumbnail top");
    } catch (const TextInputStream::ReadError&) {
        result.missingLine = in.linesRead() + 1;
        const QString item = QString::fromLatin1(in.item());
        result.missingItem = block < 0 ? item
                                       : QStringLiteral("character %1 of %2, %3").arg(block + 1).arg(count).arg(item);
    }
    return result;
}

QByteArray PreferencesFile::toBytes() const
{
    TextOutputStream out;
    out.WriteLine(QStringLiteral("PrefsVersion"));
    out.WriteLine(QString::number(PrefsVersion));
    out.WriteLine(QStringLiteral("Ref Length"));
    out.WriteLine(formatLength(Longueur.value_or(0.0)));
    out.WriteLine(QStringLiteral("Units"));
    out.WriteLine(QString::number(Unit.value_or(0)));
    out.WriteLine(QStringLiteral("Langage"));
    out.WriteLine(QString::number(Langage.value_or(0)));
    out.WriteLine(QStringLiteral("Orientation"));
    out.WriteLine(QString::number(Orientation.value_or(0)));
    out.WriteLine(QStringLiteral("Old MW position"));
    out.WriteLine(QString::number(WindowTop.value_or(0)));
    out.WriteLine(QString::number(WindowLeft.value_or(0)));
    WriteUpdatePreferences(out, CheckAtStart.value_or(false));

    if (holds(Item::AutomaticLanguage))
        out.WriteLine(AutoLangage.value_or(false) ? QStringLiteral("1") : QStringLiteral("0"));

    if (holds(Item::Characters)) {
        const QList<Character> characters = Characters.value_or(QList<Character>());
        out.WriteLine(QStringLiteral("Liste des personnages visible"));
        out.WriteLine(QString::number(characters.size()));
        for (const Character& c : characters) {
            out.WriteLine(boolText(c.IsVisible));
            if (holds(Item::NotDeleted))
                out.WriteLine(boolText(c.IsNotDeleted));
            if (holds(Item::Places)) {
                out.WriteLine(QString::number(c.Xmid));
                out.WriteLine(QString::number(c.Ymid));
            }
            if (holds(Item::Colours))
                writeColor(out, c.BgkColor);
        }
    }

    if (holds(Item::PictFolder)) {
        const QString folder = LastPictFolder.value_or(QString());
        out.WriteLine(fitsOnOneLine(folder) ? folder : QString());
    }

    if (holds(Item::AddedCount)) {
        out.WriteLine(QStringLiteral("Personnages not BuildIn"));
        out.WriteLine(QString::number(NbAddedPict.value_or(0)));
    }

    if (holds(Item::Loupe)) {
        const QPoint loupe = Loupe.value_or(QPoint());
        out.WriteLine(QStringLiteral("Position de la loupe"));
        out.WriteLine(QString::number(loupe.x()));
        out.WriteLine(QString::number(loupe.y()));
    }

    if (holds(Item::Difficulty)) {
        out.WriteLine(QString::number(Difficulty.value_or(0)));
        out.WriteLine(boolText(ShowResults.value_or(false)));
    }

    out.WriteLine(QString::number(VignetteX.value_or(0)));
    out.WriteLine(QString::number(VignetteY.value_or(0)));
    return out.data();
}

bool PreferencesFile::fitsOnOneLine(const QString& text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
}

void PreferencesFile::writeColor(TextOutputStream& out, const QColor& color)
{
    const QRgb c = color.rgb();
    out.WriteLine(QString::number((c >> 16) & 255));
    out.WriteLine(QString::number((c >> 8) & 255));
    out.WriteLine(QString::number(c & 255));
}

QColor PreferencesFile::readColor(TextInputStream& in)
{
    const int r = qBound(0, TextValue::IntegerOf(in.ReadLine()), 255);
    const int g = qBound(0, TextValue::IntegerOf(in.ReadLine()), 255);
    const int b = qBound(0, TextValue::IntegerOf(in.ReadLine()), 255);
    return QColor(r, g, b);
}

QString PreferencesFile::ReadResult::error() const
{
    if (ok())
        return {};
    return QStringLiteral("the text ends before line %1 (%2)").arg(missingLine).arg(missingItem);
}
