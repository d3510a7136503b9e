#pragma once

#include <QFile>
#include <QString>

#include <functional>

// A download that lands beside its destination and never replaces a file. It is written to a new
// file in the destination folder, readable by its owner only; once judged good it moves to the
// first free name, a name taken meanwhile (even between the check and the move) being skipped,
// never overwritten, and becomes readable by all, never executable. An unkept file goes with this
// object.
class SafeDownload {
public:
    // The n-th name to try (n from 0); empty when there are no more.
    using Names = std::function<QString(int n)>;
    static constexpr int MaxNames = 1001;

    SafeDownload() = default;
    ~SafeDownload();
    SafeDownload(const SafeDownload&) = delete;
    SafeDownload& operator=(const SafeDownload&) = delete;

    // Makes the new file in folder, named after name; false (errorString() says why) when it cannot.
    bool open(const QString& folder, const QString& name);
    // Where the bytes go; unbuffered, so a full disk shows at the write that fails.
    QFile& file() { return file_; }
    QString temporaryPath() const { return path_; }
    qint64 size() const;
    // Moves the closed file to the first free one of names in its folder; the path it took, or
    // empty (errorString() says why) when none could be taken. The file is then no longer removed.
    QString keep(const Names& names);
    // Removes the file unless it was kept.
    void discard();
    QString errorString() const { return error_; }

private:
    QFile file_;
    QString path_;
    QString folder_;
    QString error_;
    bool kept_ = false;
};
