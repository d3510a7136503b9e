#include "pictures/WChooseThePage.h"

#include "board/GameGlobals.h"
#include "common/UITexts.h"
#include "pictures/PicList.h"
#include "platform/Conversions.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <algorithm>

namespace {
constexpr int kCanvasWidth = 447;
constexpr int kCanvasHeight = 437;
} // namespace

WChooseThePage::WChooseThePage()
{
    setObjectName(QStringLiteral("WChooseThePage"));
    // The same title in every language.
    setWindowTitle(QStringLiteral("Séletion de page"));
    setFixedSize(487, 553);
    Cnvs = new QLabel(this);
    Cnvs->setObjectName(QStringLiteral("Cnvs"));
    Cnvs->setGeometry(20, 14, kCanvasWidth, kCanvasHeight);
    STPage = new QLabel(this);
    STPage->setObjectName(QStringLiteral("STPage"));
    STPage->setTextFormat(Qt::PlainText);
    STPage->setGeometry(20, 461, 300, 21);
    STPage->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    EFPage = new QSpinBox(this);
    EFPage->setObjectName(QStringLiteral("EFPage"));
    EFPage->setGeometry(330, 461, 80, 21);
    makeOkCancel(QPoint(20, 513), QPoint(347, 513));
    PBOk->setText(QStringLiteral("Ok"));
    connect(EFPage, &QSpinBox::valueChanged, this, [this](int v) { CValueChanged(v); });
}

void WChooseThePage::Init()
{
    IsOk = false;
    STPage->setText(GameGlobals::StrChooseThePage);
    PBCancel->setText(UITexts::CancelCaption);
    const PicList* list = GameGlobals::ChosenPicList.get();
    const int count = list ? list->Count() : 0;
    {
        const QSignalBlocker block(EFPage);
        EFPage->setRange(0, std::max(0, count - 1));
        EFPage->setValue(0);
    }
    page = 0;
    Pict = list ? list->Get(0) : QImage();
    AjustePicture();
}

void WChooseThePage::ShowModal()
{
    Init();
    runModal();
}

void WChooseThePage::CValueChanged(int value)
{
    page = value;
    const PicList* list = GameGlobals::ChosenPicList.get();
    Pict = list ? list->Get(page) : QImage();
    AjustePicture();
}

void WChooseThePage::AjustePicture()
{
    QPixmap backdrop(kCanvasWidth, kCanvasHeight);
    backdrop.fill(QColor(0xC0, 0xC0, 0xC0));
    if (!Pict.isNull() && Pict.height() > 0) {
        const double r = double(Pict.width()) / double(Pict.height());
        int w = 0;
        int h = 0;
        if (double(kCanvasWidth) / kCanvasHeight < r) {
            w = kCanvasWidth;
            // A page far wider than high still shows as a line.
            h = std::max(1, platform::toInt(w / r));
        } else {
            h = kCanvasHeight;
            w = std::max(1, platform::toInt(r * h));
        }
        QPainter p(&backdrop);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect((kCanvasWidth - w) / 2, (kCanvasHeight - h) / 2, w, h), Pict);
    }
    Cnvs->setPixmap(backdrop);
}

void WChooseThePage::PBOk_Action()
{
    IsOk = true;
    done(QDialog::Accepted);
}
