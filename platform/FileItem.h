#pragma once

#include <QString>

namespace platform {

// A file or folder by path, with the error codes the program reports:
// 100 destination does not exist, 101 file not found, 102 access denied, 103 not enough memory,
// 104 file in use, 105 bad name or file exists. Other system errors become 1000 + errno, which
// can never be mistaken for one of those.
class FileItem {
public:
    static constexpr int NoError = 0;
    static constexpr int DestinationMissing = 100;
    static constexpr int FileNotFound = 101;
    static constexpr int AccessDenied = 102;
    static constexpr int OutOfMemory = 103;
    static constexpr int FileInUse = 104;
    static constexpr int InvalidName = 105;
    static constexpr int OtherErrorBase = 1000;

    FileItem() = default;
    explicit FileItem(QString path);

    bool isNull() const { return m_path.isEmpty(); }
    const QString& path() const { return m_path; }
    QString name() const;
    FileItem parent() const;
    FileItem child(const QString& name) const;
    bool exists() const;
    // A path handed to the decoder as a descriptor is a regular file (see HandedFile), whatever
    // lies there now and whether the decoder may look there at all.
    bool isFolder() const;
    bool isFile() const;

    // The code of the last failed operation on this item, 0 after a success.
    int lastErrorCode() const { return m_lastError; }
    void setLastErrorCode(int code) { m_lastError = code; }
    // Records the code for errno as it stands now (call right after a failed system call).
    void captureErrno();

    // Creates this folder (and its parents); false with lastErrorCode() set on failure.
    bool createFolder();

    static int codeForErrno(int err);

private:
    QString m_path;
    int m_lastError = 0;
};

} // namespace platform
