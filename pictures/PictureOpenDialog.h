#pragma once

#include <QFileDialog>

class LocalizedFileColumns;
class QListView;
class QTreeView;
struct PictureOpenRequest;

// The open dialog of the add-picture command: Qt's own dialog (the native one would match the
// extensions in one letter case only), its columns and places in the game's language and whole.
// It opens at the size the player left it, or at first at a part of the screen that holds its
// columns.
class PictureOpenDialog final : public QFileDialog {
    Q_OBJECT

public:
    explicit PictureOpenDialog(const PictureOpenRequest& request);

    // The detailed list, sized to its columns once a folder is read, its names taking the room
    // the other columns leave whenever its width changes.
    QTreeView* fileList() const;
    // The places on the left, made as wide as their widest entry; the splitter still moves.
    QListView* sidebar() const;
    // The size of a first opening on a screen's available area: three fifths of it each way, at
    // least the dialog's own hint, at most the area.
    static QSize firstSize(const QSize& available, const QSize& hint);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitColumns();
    void fillWithNames();
    void fitSidebar();

    LocalizedFileColumns* m_columns = nullptr;
    // The name column's width for its longest name, once a folder is read.
    int m_nameWidth = 0;
    // The player moved the splitter: the places keep that width.
    bool m_sidebarSet = false;
};
