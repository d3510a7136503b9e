#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <optional>

class TextInputStream;
class TextOutputStream;

// The contents of the preferences file: label lines and value lines in a fixed order whose
// tail grew over twelve format versions. An item is empty when the file does not hold it,
// because its format predates the item or because the text ends before it; whoever applies
// the file then keeps its own value for that item. Reading and writing touch nothing else.
class PreferencesFile {
public:
    // The format the program writes.
    static constexpr int CurrentVersion = 12;
    // Far above any real preferences file; a bigger one is not ours.
    static constexpr qint64 MaxFileSize = 16 * 1024 * 1024;

    // The items that later formats added, each valued by the first format that holds it.
    enum class Item : int {
        AutomaticLanguage = 3,
        Characters = 5,
        Places = 6,
        PictFolder = 7,
        AddedCount = 8,
        Colours = 9,
        NotDeleted = 10,
        Loupe = 11,
        Difficulty = 12,
    };

    // One built-in character's block.
    struct Character {
        bool IsVisible = true;
        bool IsNotDeleted = true;
        int Xmid = 0;
        int Ymid = 0;
        QColor BgkColor = QColor(255, 255, 255);

        bool operator==(const Character&) const = default;
    };

    struct ReadResult;

    // What the text holds, up to where it ends too soon. Values are brought into their
    // ranges (colours, difficulty, counts); the language index stays as stored.
    static ReadResult fromBytes(const QByteArray& bytes);
    // The lines the file's format holds. An item left empty is written as 0, false or an
    // empty line; a folder name that would not fit on one line is written empty.
    QByteArray toBytes() const;

    // Whether this file's format holds an item.
    bool holds(Item item) const { return PrefsVersion >= static_cast<int>(item); }
    // A line break inside a text would shift every line after it.
    static bool fitsOnOneLine(const QString& text);

    // A colour as three lines, red, green and blue, each brought into 0-255 when read.
    static void writeColor(TextOutputStream& out, const QColor& color);
    static QColor readColor(TextInputStream& in);

    bool operator==(const PreferencesFile&) const = default;

    int PrefsVersion = CurrentVersion;
    // In millimetres; NaN when its line holds no number.
    std::optional<double> Longueur;
    std::optional<int> Unit;
    // Whatever number was stored, also outside 0-2.
    std::optional<int> Langage;
    std::optional<int> Orientation;
    // The main window's place: written, read, never applied.
    std::optional<int> WindowTop;
    std::optional<int> WindowLeft;
    std::optional<bool> CheckAtStart;
    std::optional<bool> AutoLangage;
    // Whole blocks only: a text that ends inside a block leaves that block out.
    std::optional<QList<Character>> Characters;
    // A format before 7 holds no folder: reaching its place reads as the empty name.
    std::optional<QString> LastPictFolder;
    std::optional<int> NbAddedPict;
    // Held only as a pair.
    std::optional<QPoint> Loupe;
    std::optional<int> Difficulty;
    std::optional<bool> ShowResults;
    std::optional<int> VignetteX;
    std::optional<int> VignetteY;
};

struct PreferencesFile::ReadResult {
    PreferencesFile file;
    // Where the text ended too soon: the line it lacks (from 1) and the item of that line.
    // 0 when the whole file was read.
    qsizetype missingLine = 0;
    QString missingItem;

    bool ok() const { return missingLine == 0; }
    // For the log: which line and item were missing; empty when the read was whole.
    QString error() const;
};
