#include "pictures/WChooseThePage.h"

#include "board/GameGlobals.h"
#include "common/UITexts.h"
#include "controls/CEditNum.h"
#include "controls/CombiEditNumStd.h"
#include "pictures/DocumentPages.h"
#include "pictures/PicList.h"
#include "platform/Conversions.h"
#include "platform/MessageService.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

WChooseThePage::WChooseThePage()
{
    setObjectName(QStringLiteral("WChooseThePage"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    // The same title in every language.
    setWindowTitle(QStringLiteral("Séletion de page"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(487, 553);

    Cnvs = new QLabel(this);
    Cnvs->setObjectName(QStringLiteral("Cnvs"));
    Cnvs->setGeometry(20, 14, 447, 437);
    makeOkCancel(QPoint(20, 513), QPoint(347, 513));
    PBOk->setText(QStringLiteral("Ok"));
    PBOk->resize(120, 20);
    PBCancel->resize(120, 20);
    PBCancel->setAutoDefault(false);
    CombiEditNumStd1 = new ::CombiEditNumStd(this);
    CombiEditNumStd1->setObjectName(QStringLiteral("CombiEditNumStd1"));
    CombiEditNumStd1->setGeometry(123, 451, 32, 32);
    CombiEditNumStd1->DispoLeg = 0;
    CombiEditNumStd1->DispoArrow = 0;
    setTabOrder(PBOk, PBCancel);
    setTabOrder(PBCancel, CombiEditNumStd1);
    connect(CombiEditNumStd1, &CombiEditNumStd::CValueChanged, this,
            &WChooseThePage::CombiEditNumStd1_CValueChanged);
}

void WChooseThePage::SetPages(DocumentPages* pages)
{
    if (m_pages)
        disconnect(m_pages, nullptr, this, nullptr);
    m_pages = pages;
    if (pages) {
        connect(pages, &DocumentPages::pageReady, this, &WChooseThePage::pageArrived);
        connect(pages, &DocumentPages::pageFailed, this, &WChooseThePage::pageFailed);
    }
}

void WChooseThePage::ShowModal()
{
    Event_Activate();
    runModal();
}

void WChooseThePage::Event_Activate()
{
    using namespace GameGlobals;
    IsOk = false;
    const PicList* list = ChosenPicList.get();

    CombiEditNumStd1->DispoLeg = 0;
    CombiEditNumStd1->DispoArrow = 0;
    CombiEditNumStd1->SetText(StrChooseThePage);
    CombiEditNumStd1->Resize(1, 50);
    CombiEditNumStd1->SetMinValue(0);
    CombiEditNumStd1->SetValue(0);
    if (list)
        CombiEditNumStd1->SetMaxValue(std::max(0, list->Count() - 1));
    CombiEditNumStd1->SetStep(1);

    // The control centred under the canvas, the buttons under it, the window closing below them.
    const int controlTop = Cnvs->y() + Cnvs->height() + 10;
    const int controlLeft = platform::toInt(Cnvs->x() + (Cnvs->width() - CombiEditNumStd1->width()) / 2.0);
    CombiEditNumStd1->move(controlLeft, controlTop);
    PBOk->resize(PBOk->width(), UITexts::ButtonHeight);
    PBCancel->resize(PBCancel->width(), UITexts::ButtonHeight);
    PBCancel->setText(UITexts::CancelCaption);
    const int buttonsTop = controlTop + CombiEditNumStd1->height() + 10;
    PBOk->move(PBOk->x(), buttonsTop);
    PBCancel->move(PBCancel->x(), buttonsTop);
    resize(width(), PBCancel->y() + PBCancel->height() + 20);
    // Return is OK again, and typing replaces the page number at once.
    PBOk->setDefault(true);
    CombiEditNumStd1->EditNumC()->setFocus();
    CombiEditNumStd1->EditNumC()->selectAll();

    page = 0;
    m_drawn = 0;
    m_okWhenArrived = false;
    Pict = list ? list->Get(0) : QImage();
    // A pixmap has the screen's depth.
    if (Backdrop.isNull())
        Backdrop = QPixmap(Cnvs->size());
    AjustePicture();
    if (Pict.isNull())
        fetch(0);
}

void WChooseThePage::fetch(int wanted)
{
    const PicList* list = GameGlobals::ChosenPicList.get();
    if (m_pages && list && list->IsDocument() && list->Get(wanted).isNull() && m_pages->pending() != wanted) {
        // Only the page asked for keeps pixels: the canvas keeps what it drew meanwhile.
        Pict = QImage();
        m_pages->request(wanted);
    }
}

void WChooseThePage::pageArrived(int arrived)
{
    const PicList* list = GameGlobals::ChosenPicList.get();
    // A page asked for before the last one never gets here (DocumentPages ends it).
    if (arrived != page || !list)
        return;
    Pict = list->Get(page);
    m_drawn = page;
    AjustePicture();
    if (std::exchange(m_okWhenArrived, false))
        PBOk_Action();
}

void WChooseThePage::pageFailed(int failed)
{
    if (failed != page || !m_pages)
        return;
    m_okWhenArrived = false;
    platform::MsgBox(UITexts::MsgReadError + m_pages->file().name());
    // Back to the page shown before, field and all; the player may try another.
    if (m_drawn != failed) {
        page = m_drawn;
        CombiEditNumStd1->SetValue(page);
        fetch(page);
    }
}

void WChooseThePage::CombiEditNumStd1_CValueChanged(double value)
{
    const PicList* list = GameGlobals::ChosenPicList.get();
    const int wanted = platform::toInt(value);
    if (m_pages && list && list->IsDocument()) {
        // Rendered when it comes; the page number is taken now.
        if (wanted < 0 || wanted >= list->Count())
            return;
        page = wanted;
        if (!list->Get(wanted).isNull()) {
            Pict = list->Get(wanted);
            m_drawn = wanted;
            AjustePicture();
        } else {
            fetch(wanted);
        }
        return;
    }
    const QImage next = list ? list->Get(wanted) : QImage();
    // The field lets no page outside the list through; should one come, the page shown stays.
    if (next.isNull())
        return;
    page = wanted;
    Pict = next;
    AjustePicture();
}

void WChooseThePage::AjustePicture()
{
    if (Backdrop.isNull())
        return;
    const int cw = Backdrop.width();
    const int ch = Backdrop.height();
    QPainter p(&Backdrop);
    p.fillRect(0, 0, cw, ch, QColor(QRgb(0xC0C0C0)));
    if (!Pict.isNull()) {
        // The proportions compared and applied as products, so that a page of exactly the
        // canvas's proportions fills it to the last pixel.
        const qint64 pw = Pict.width();
        const qint64 ph = Pict.height();
        int w = 0;
        int h = 0;
        if (qint64(cw) * ph < pw * qint64(ch)) {
            // Relatively wider than the canvas: its full width. A page far wider than high
            // still shows as a line.
            w = cw;
            h = std::max(1, platform::toInt(double(ph) * w / double(pw)));
        } else {
            h = ch;
            w = std::max(1, platform::toInt(double(pw) * h / double(ph)));
        }
        const int x = platform::toInt((cw - w) / 2.0);
        const int y = platform::toInt((ch - h) / 2.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(x, y, w, h), Pict);
    }
    p.end();
    Cnvs->setPixmap(Backdrop);
}

void WChooseThePage::PBOk_Action()
{
    const PicList* list = GameGlobals::ChosenPicList.get();
    // The page asked for last is the one taken: OK waits for it (Cancel does not).
    if (m_pages && list && list->IsDocument() && list->Get(page).isNull()) {
        m_okWhenArrived = true;
        fetch(page);
        return;
    }
    IsOk = true;
    done(QDialog::Accepted);
}
