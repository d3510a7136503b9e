#include "pictures/PictureChooser.h"

#include "board/GameGlobals.h"
#include "common/AppLink.h"
#include "common/UITexts.h"
#include "pictures/DocumentPages.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoder.h"
#include "pictures/PictureOpenDialog.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"
#include "platform/MessageService.h"

#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcChooser, "quorvelle.pictures.chooser", QtWarningMsg)

namespace {

// One choice at a time.
bool choosing = false;

struct Choosing {
    Choosing() { choosing = true; }
    ~Choosing() { choosing = false; }
    Choosing(const Choosing&) = delete;
    Choosing& operator=(const Choosing&) = delete;
};

QString askForFile(const PictureOpenRequest& request)
{
    if (PictureOpenDialogHook)
        return PictureOpenDialogHook(request);
    PictureOpenDialog dialog(request);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

} // namespace

bool IsOpaqueExtension(const QString& ext)
{
    static const char* const opaque[] = {"jfif", "jpc", "jpeg", "jp2", "pct", "pdf", "jpg"};
    for (const char* word : opaque) {
        if (ext.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool HasTransparentPixel(const QImage& picture)
{
    if (WLoadInfos* w = WLoadInfos::instanceIfExists()) {
        w->LabelLookForMask->setText(GameGlobals::StrLookForMask);
        w->RefreshNow();
    }
    if (picture.isNull() || !picture.hasAlphaChannel())
        return false;
    // Read where it lies: a large picture is not copied to be looked at. A 32-bit picture with
    // alpha keeps it in the top byte, premultiplied or not; another kind is converted a few rows
    // at a time.
    const int w = picture.width();
    const auto anyClear = [w](const QImage& rows) {
        for (int y = 0; y < rows.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(rows.constScanLine(y));
            for (int x = 0; x < w; ++x)
                if (qAlpha(line[x]) == 0)
                    return true;
        }
        return false;
    };
    const QImage::Format format = picture.format();
    if (format == QImage::Format_ARGB32 || format == QImage::Format_ARGB32_Premultiplied)
        return anyClear(picture);
    constexpr int StripRows = 64;
    for (int y = 0; y < picture.height(); y += StripRows) {
        if (anyClear(picture.copy(0, y, w, std::min(StripRows, picture.height() - y)).convertToFormat(QImage::Format_ARGB32)))
            return true;
    }
    return false;
}

bool ChoosingAPicture()
{
    return choosing;
}

namespace {

// The rest of the choice, once the file is read: the page, the transparency, the folder.
std::optional<QImage> pictureFrom(const platform::FileItem& file, std::unique_ptr<platform::ChildServer> server)
{
    using namespace GameGlobals;
    const QString name = file.name();
    if (!ChosenPicList) {
        qCInfo(lcChooser) << "no reader could read" << file.path();
        platform::MsgBox(UITexts::MsgReadError + name);
        return std::nullopt;
    }
    QImage picture;
    if (ChosenPicList->Count() < 2) {
        picture = ChosenPicList->Get(0);
    } else {
        WChooseThePage* chooser = WChooseThePage::instance();
        // A document's other pages are rendered as the player asks for them, by the process that
        // read it; whatever still renders ends with the chooser.
        std::unique_ptr<DocumentPages> pages;
        if (ChosenPicList->IsDocument())
            pages = std::make_unique<DocumentPages>(ChosenPicList, file, std::move(server));
        chooser->SetPages(pages.get());
        chooser->ShowModal();
        chooser->SetPages(nullptr);
        if (!chooser->IsOk)
            return std::nullopt;
        picture = ChosenPicList->Get(chooser->page);
    }
    if (picture.isNull()) {
        platform::MsgBox(StrTheFile + name + StrContainsNoImage);
        return std::nullopt;
    }

    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot >= 0 ? name.mid(dot + 1) : name;
    KeepTransparency = IsOpaqueExtension(ext) ? false : HasTransparentPixel(picture);
    LastPictFolder = file.parent();
    AddedPictName = (dot >= 0 ? name.left(dot) : name)
                    + (KeepTransparency ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    AppLink::instance().writePreferences();
    return picture;
}

} // namespace

void ChooseAPicture(ChosenPicture done)
{
    using namespace GameGlobals;
    if (choosing)
        return;
    auto choice = std::make_shared<Choosing>();
    PictureOpenRequest request;
    request.prompt = StrSelectAPicture;
    request.title = StrChoiceOfImage;
    request.folder = LastPictFolder.isNull() ? QString() : LastPictFolder.path();
    request.nameFilter = PicturesFileType().nameFilter();
    // The decoding process starts up while the player chooses; unused, it ends with the dialog.
    auto* decoder = new PictureDecoder;
    const QString path = askForFile(request);
    if (path.isEmpty()) {
        delete decoder;
        choice.reset();
        done(std::nullopt);
        return;
    }

    const platform::FileItem file(path);
    WLoadInfos* loading = WLoadInfos::instance();
    loading->LabelInfos->setText(StrReadingPicture + file.name());
    loading->LabelLookForMask->clear();
    loading->Show();
    // In a child process: a file that makes a library take gigabytes or hang ends the child.
    decoder->load(file, [decoder, file, choice, done](std::shared_ptr<PicList> list) mutable {
        decoder->deleteLater();
        std::optional<QImage> picture;
        {
            // Whichever way this ends, an error included, the window goes; a message comes before.
            const struct HideOnExit {
                ~HideOnExit()
                {
                    if (WLoadInfos* w = WLoadInfos::instanceIfExists())
                        w->Hide();
                }
            } hideOnExit;
            const std::shared_ptr<Choosing> over = std::move(choice);
            ChosenPicList = std::move(list);
            picture = pictureFrom(file, decoder->takeServer());
        }
        done(picture);
    });
}
