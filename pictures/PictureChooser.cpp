#include "pictures/PictureChooser.h"

#include "board/GameGlobals.h"
#include "common/AppLink.h"
#include "common/UITexts.h"
#include "pictures/PicList.h"
#include "pictures/PictureDecoderProcess.h"
#include "pictures/PictureReaders.h"
#include "pictures/PictureTypes.h"
#include "pictures/WChooseThePage.h"
#include "pictures/WLoadInfos.h"
#include "platform/MessageService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcChooser, "quorvelle.pictures.chooser", QtWarningMsg)

namespace {

QString askForFile(const PictureOpenRequest& request)
{
    if (PictureOpenDialogHook)
        return PictureOpenDialogHook(request);
    // Not the native dialog: its filter would match the extensions in one letter case only.
    QFileDialog dialog(nullptr, request.title, request.folder, request.nameFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setLabelText(QFileDialog::FileName, request.prompt);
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
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                return true;
        }
    }
    return false;
}

std::optional<QImage> ChooseAPicture()
{
    using namespace GameGlobals;
    PictureOpenRequest request;
    request.prompt = StrSelectAPicture;
    request.title = StrChoiceOfImage;
    request.folder = LastPictFolder.isNull() ? QString() : LastPictFolder.path();
    request.nameFilter = PicturesFileType().nameFilter();
    const QString path = askForFile(request);
    if (path.isEmpty())
        return std::nullopt;

    const platform::FileItem file(path);
    const QString name = file.name();
    WLoadInfos* loading = WLoadInfos::instance();
    loading->LabelInfos->setText(StrReadingPicture + name);
    loading->LabelLookForMask->clear();
    loading->Show();
    // Whichever way this ends, an error included, the window goes; a message comes before.
    const struct HideOnExit {
        WLoadInfos* window;
        ~HideOnExit() { window->Hide(); }
    } hideOnExit{loading};

    // In a child process: a file that makes a library take gigabytes or hang ends the child.
    ChosenPicList = PictureDecoderProcess::Load(file);
    if (!ChosenPicList) {
        qCInfo(lcChooser) << "no reader could read" << path;
        platform::MsgBox(UITexts::MsgReadError + name);
        return std::nullopt;
    }
    QImage picture;
    if (ChosenPicList->Count() < 2) {
        picture = ChosenPicList->Get(0);
    } else {
        WChooseThePage* chooser = WChooseThePage::instance();
        chooser->ShowModal();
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
