#include "pictures/LocalizedFileColumns.h"
#include "pictures/PictureChooser.h"
#include "pictures/PictureOpenDialog.h"

#include "TestServices.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QListView>
#include <QMouseEvent>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

namespace {

// A press, a move and a release on a widget with the left button, as a hand drags it.
void drag(QWidget* w, QPoint from, QPoint to)
{
    const auto send = [w](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The width the list's visible columns take together.
int columnsWidth(const QTreeView* list)
{
    const QHeaderView* header = list->header();
    int used = 0;
    for (int c = 0; c < header->count(); ++c)
        used += header->isSectionHidden(c) ? 0 : header->sectionSize(c);
    return used;
}

} // namespace

// The add-picture command's open dialog: its places whole yet movable, its columns filling the
// list at every width.
class TestOpenDialog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_folder;

    PictureOpenRequest request() const
    {
        return {QStringLiteral("Choose a picture"), QStringLiteral("Add a picture"), m_folder.path(),
                QStringLiteral("Pictures (*.png *.jpg)")};
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        for (const char* name : {"a picture with a rather long name, kept whole in its column.png", "b.jpg"}) {
            QFile f(m_folder.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not really a picture");
        }
    }

    // As wide as its widest entry when it shows, with no minimum holding it: the player can drag
    // the splitter narrower, and it stays where it was put when the dialog changes size.
    void thePlacesFitTheirEntriesAndTheSplitterStillMoves()
    {
        TestServices services;
        PictureOpenDialog d(request());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QListView* places = d.sidebar();
        QVERIFY(places);
        auto* splitter = d.findChild<QSplitter*>(QStringLiteral("splitter"));
        QVERIFY(splitter && splitter->widget(0) == places);
        const int entries = static_cast<const QAbstractItemView*>(places)->sizeHintForColumn(0) + 2 * places->frameWidth();
        QVERIFY(entries > 20);
        QTRY_VERIFY2(places->width() >= entries, qPrintable(QStringLiteral("%1 for %2").arg(places->width()).arg(entries)));
        QCOMPARE(places->minimumWidth(), 0);

        const int before = places->width();
        QSplitterHandle* handle = splitter->handle(1);
        QVERIFY(handle);
        const QPoint grip = handle->rect().center();
        // Narrower than its entries, within what the list itself needs.
        const int narrower = std::min(10, before - places->minimumSizeHint().width());
        QVERIFY(narrower > 0);
        drag(handle, grip, grip - QPoint(narrower, 0));
        QCOMPARE(places->width(), before - narrower);

        const int width = d.width() + 120;
        d.resize(width, d.height());
        QTRY_COMPARE(d.width(), width);
        QCoreApplication::processEvents();
        QCOMPARE(places->width(), before - narrower);
    }

    // The names take what the other columns leave of the list, also once the dialog is made
    // wider or narrower; never less than the longest name.
    void theColumnsAreRefittedWhenTheListChangesWidth()
    {
        TestServices services;
        PictureOpenDialog d(request());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTreeView* list = d.fileList();
        QVERIFY(list);
        const QHeaderView* header = list->header();
        // Fitted once the folder is read.
        QTRY_COMPARE(columnsWidth(list), list->viewport()->width());
        const int name = LocalizedFileColumns::Name;
        const int longest = std::max(static_cast<const QAbstractItemView*>(list)->sizeHintForColumn(name),
                                     header->sectionSizeHint(name));
        QVERIFY(header->sectionSize(name) >= longest);

        const int wider = list->viewport()->width() + 200;
        d.resize(d.width() + 200, d.height());
        QTRY_COMPARE(list->viewport()->width(), wider);
        QCOMPARE(columnsWidth(list), wider);

        // Narrower than the columns need: the names keep their longest, and the list scrolls.
        const int others = columnsWidth(list) - header->sectionSize(name);
        d.resize(d.minimumSizeHint().width(), d.height());
        QTRY_VERIFY(list->viewport()->width() < others + longest);
        QCOMPARE(header->sectionSize(name), longest);
    }
};

QTEST_MAIN(TestOpenDialog)
#include "tst_opendialog.moc"
