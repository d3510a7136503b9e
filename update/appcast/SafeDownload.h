#pragma once

#include <QFile>
#include <QString>

#include <functional>

// A download that lands beside its destination and never replaces a file. It is written to a new
// file in the destination folder, readable by its owner only; once judged good it moves to the
// first free name, a name taken meanwhile (even between the check and the move) being skipped,
// never overwritten, and becomes readable by all, never executable. Everything after the file is
// made goes through its descriptor and the folder's, never through a path that someone could
// point elsewhere meanwhile; what moved is checked to be the file that was written. An unkept
// file goes with this object, and the temporary files a game that ended abruptly left behind go
// at the next start (clearStale).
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
    // The open file itself, for reading back what was written; -1 when there is none.
    int descriptor() const { return fd_; }
    QString temporaryPath() const;
    qint64 size() const;
    // Moves the file to the first free one of names in its folder; the path it took, or empty
    // (errorString() says why) when none could be taken or the file at the temporary name was
    // no longer this one, in which case the move is undone. A kept file is no longer removed.
    QString keep(const Names& names);
    // Removes the file unless it was kept; a file that has taken its name meanwhile stays.
    void discard();
    QString errorString() const { return error_; }

    // In the name of every temporary file, ahead of its six digits: what tells ours from another
    // program's "name.NNNNNN.part" in the same folder.
    static constexpr const char* TemporaryTag = "quorvelle-";
    // Whether name is one this class gives its temporary files (name.quorvelle-NNNNNN.part).
    static bool isTemporaryName(const QString& name);
    // Removes from folder the temporary files of downloads that ended without their owner
    // removing them: ours by name (our tag in it), plain files of this user, and not held by a
    // running download. Returns how many went.
    static int clearStale(const QString& folder);

private:
    void closeDescriptors();

    QFile file_;
    int fd_ = -1;
    int dirFd_ = -1;
    QString folder_;
    QString partName_;
    QString error_;
    bool kept_ = false;
};
