#include "pictures/WSelectPicture.h"

#include "board/GameGlobals.h"
#include "common/BuiltInResources.h"
#include "common/UILanguage.h"
#include "common/UITexts.h"
#include "platform/Conversions.h"

#include <QColorDialog>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace {
constexpr int kSide = 400;

QToolButton* bevelButton(QWidget* parent, const char* name, int left, const BuiltInPicture& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 426, 32, 32);
    if (icon && !icon->isNull())
        b->setIcon(QIcon(QPixmap::fromImage(*icon)));
    return b;
}
} // namespace

WSelectPicture::WSelectPicture()
{
    setObjectName(QStringLiteral("WSelectPicture"));
    setFixedSize(440, 510);
    Cnvs = new QLabel(this);
    Cnvs->setObjectName(QStringLiteral("Cnvs"));
    Cnvs->setGeometry(20, 14, kSide, kSide);
    // Cropping and the colour pipette come with the full framing tools; until then only the
    // background colour can be changed, through the colour dialog.
    BBCrop = bevelButton(this, "BBCrop", 20, Crop());
    BBCrop->setEnabled(false);
    BBBordure = bevelButton(this, "BBBordure", 204, Tools_Picker());
    BBBordure->setEnabled(false);
    RectBordure = bevelButton(this, "RectBordure", 388, nullptr);
    makeOkCancel(QPoint(20, 470), QPoint(300, 470));
    connect(RectBordure, &QToolButton::clicked, this, [this] { RectBordure_Action(); });
    if (const GameGlobals::GameTexts* t = GameGlobals::gameTextsFor(Langage))
        applyTexts(*t);
}

void WSelectPicture::applyTexts(const GameGlobals::GameTexts& texts)
{
    setWindowTitle(texts.SelectPictureTitle);
    BBCrop->setToolTip(texts.BBCropHelp);
    BBBordure->setToolTip(texts.BBBordureHelp);
    RectBordure->setToolTip(texts.RectBordureHelp);
}

void WSelectPicture::Init()
{
    IsOk = false;
    PBOk->setText(UITexts::OkCaption);
    PBCancel->setText(UITexts::CancelCaption);
    BordureColor = QColor(0xFF, 0xFF, 0xFF);
    ShowPicture();
}

void WSelectPicture::ShowModal()
{
    Init();
    runModal();
}

void WSelectPicture::ShowPicture()
{
    ShownLeft = ShownTop = ShownWidth = ShownHeight = 0;
    if (!P.isNull() && P.width() > 0 && P.height() > 0) {
        const double r = double(P.width()) / double(P.height());
        if (1 < r) {
            ShownWidth = kSide;
            ShownHeight = std::max(1, platform::toInt(kSide / r));
            ShownTop = platform::toInt((kSide - ShownHeight) / 2.0);
        } else {
            ShownHeight = kSide;
            ShownWidth = std::max(1, platform::toInt(r * kSide));
            ShownLeft = platform::toInt((kSide - ShownWidth) / 2.0);
        }
    }
    QPixmap backdrop(kSide, kSide);
    backdrop.fill(BordureColor);
    if (ShownWidth > 0) {
        QPainter p(&backdrop);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(ShownLeft, ShownTop, ShownWidth, ShownHeight), P);
    }
    Cnvs->setPixmap(backdrop);
    showBordureColor();
}

void WSelectPicture::showBordureColor()
{
    QPixmap swatch(32, 32);
    swatch.fill(BordureColor);
    QPainter p(&swatch);
    p.setPen(Qt::black);
    p.drawRect(0, 0, 31, 31);
    p.end();
    RectBordure->setIcon(QIcon(swatch));
    RectBordure->setIconSize(QSize(30, 30));
}

void WSelectPicture::RectBordure_Action()
{
    // The prompt is the same in every language.
    const QColor chosen = ColorDialogHook ? ColorDialogHook(BordureColor)
                                          : QColorDialog::getColor(BordureColor, this, QStringLiteral("Select a Color"));
    if (!chosen.isValid())
        return;
    BordureColor = chosen;
    ShowPicture();
}

void WSelectPicture::PBOk_Action()
{
    IsOk = true;
    ShowPicture();
    const bool keepMask = GameGlobals::KeepTransparency;
    if (ShownWidth > 0 && ShownHeight > 0) {
        QImage pict(ShownWidth, ShownHeight,
                    keepMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // Without a mask the picture is made opaque over white, as a new picture is.
        pict.fill(keepMask ? Qt::transparent : Qt::white);
        QPainter p(&pict);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(pict.rect(), P);
        p.end();
        ResultPicture.Pict = pict;
    } else {
        ResultPicture.Pict = QImage();
    }
    ResultPicture.HasAMask = keepMask;
    P = QImage();
    done(QDialog::Accepted);
}

void WSelectPicture::reject()
{
    P = QImage();
    ModalWindow::reject();
}
