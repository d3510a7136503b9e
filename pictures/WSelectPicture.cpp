#include "pictures/WSelectPicture.h"

#include "board/GameGlobals.h"
#include "common/BuiltInResources.h"
#include "common/UITexts.h"
#include "pictures/ColorRectangle.h"
#include "pictures/CropSelection.h"
#include "pictures/FramingCanvas.h"

#include <QColorDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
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
    if (icon && !icon->isNull()) {
        b->setIcon(QIcon(QPixmap::fromImage(*icon)));
        b->setIconSize(QSize(26, 26));
    }
    return b;
}

// A new picture of the given size into which `picture` is drawn scaled or copied; it keeps the
// picture's transparency only when asked to, and is opaque over white otherwise.
QImage redrawn(const QImage& picture, QSize size, const QRect& from, bool keepMask)
{
    QImage result(size, keepMask ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    result.fill(keepMask ? Qt::transparent : Qt::white);
    QPainter p(&result);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(result.rect(), picture, from);
    return result;
}

CropSelection::ShiftKeys shiftNow()
{
    return {QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier), CropSelection::AsyncShiftKey()};
}
} // namespace

WSelectPicture::WSelectPicture()
{
    setObjectName(QStringLiteral("WSelectPicture"));
    // A movable modal window without a close box: a showing ends with OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(440, 510);
    Cnvs = new FramingCanvas(this);
    Cnvs->setObjectName(QStringLiteral("Cnvs"));
    Cnvs->setGeometry(20, 14, kSide, kSide);
    makeOkCancel(QPoint(20, 470), QPoint(300, 470));
    BBCrop = bevelButton(this, "BBCrop", 20, Crop());
    BBBordure = bevelButton(this, "BBBordure", 204, Tools_Picker());
    RectBordure = new ColorRectangle(this);
    RectBordure->setObjectName(QStringLiteral("RectBordure"));
    RectBordure->setGeometry(388, 426, 32, 32);
    setTabOrder(PBOk, PBCancel);
    setTabOrder(PBCancel, BBCrop);
    setTabOrder(BBCrop, BBBordure);
    connect(BBCrop, &QToolButton::clicked, this, [this] { BBCrop_Action(); });
    connect(BBBordure, &QToolButton::clicked, this, [this] { BBBordure_Action(); });
    RectBordure->MouseDown = [this](int x, int y) { return RectBordure_MouseDown(x, y); };
    setLanguageTexts();
}

void WSelectPicture::setLanguageTexts()
{
    const GameGlobals::GameTexts& texts = GameGlobals::Texts;
    setWindowTitle(texts.SelectPictureTitle);
    BBCrop->setToolTip(texts.BBCropHelp);
    BBBordure->setToolTip(texts.BBBordureHelp);
    RectBordure->setToolTip(texts.RectBordureHelp);
}

void WSelectPicture::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setLanguageTexts();
    QDialog::changeEvent(event);
}

// Runs once per showing, not on every activation: the window is activated again each time the
// colour dialog or a message box closes, and that must not throw away the colour just chosen.
void WSelectPicture::Init()
{
    IsOk = false;
    PBOk->setText(UITexts::OkCaption);
    PBCancel->setText(UITexts::CancelCaption);
    if (UITexts::ButtonHeight > 0) {
        PBOk->resize(PBOk->width(), UITexts::ButtonHeight);
        PBCancel->resize(PBCancel->width(), UITexts::ButtonHeight);
    }
    BordureColor = QColor(0xFF, 0xFF, 0xFF);
    RectBordure->setFillColor(BordureColor);
    GetColorInside = false;
    Cnvs->unsetCursor();
    // Wherever the focus was left the last time, it starts on OK.
    PBOk->setFocus();
    ShowPicture();
}

void WSelectPicture::ShowModal()
{
    Init();
    runModal();
}

void WSelectPicture::ShowPicture()
{
    using namespace CropSelection;
    if (P.isNull())
        return;
    const QRect shown = FitInCanvas(P.size(), Cnvs->size());
    QImage backdrop(Cnvs->size(), QImage::Format_RGB32);
    backdrop.fill(BordureColor);
    QPainter p(&backdrop);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // A picture with a mask lets the background colour show through.
    p.drawImage(shown, P);
    p.end();
    Cnvs->setBackdrop(backdrop);
    ShownLeft = shown.left();
    ShownTop = shown.top();
    ShownWidth = shown.width();
    ShownHeight = shown.height();
}

void WSelectPicture::DoGetCrop()
{
    using namespace CropSelection;
    CropActive = false;
    const QRect piece = MapToPicture(state.frame, QRect(QPoint(ShownLeft, ShownTop), CropSourcePict.size()), P.size());
    if (!piece.isEmpty())
        P = redrawn(P, piece.size(), piece, GameGlobals::KeepTransparency);
    Cnvs->damage();
    ShowPicture();
}

bool WSelectPicture::Cnvs_MouseDown(int x, int y)
{
    if (GetColorInside) {
        const QImage& backdrop = Cnvs->backdrop();
        if (backdrop.valid(x, y))
            BordureColor = backdrop.pixelColor(x, y);
        ShowPicture();
        RectBordure->setFillColor(BordureColor);
        GetColorInside = false;
        Cnvs->unsetCursor();
    }
    // The same press may grab the frame.
    if (CropSelection::CropActive)
        return CropSelection::GrabCropSelection(x, y);
    return false;
}

// The window's cursors are its canvas's own, never the board's: the board keeps its ring.
void WSelectPicture::Cnvs_MouseEnter()
{
    if (GetColorInside)
        Cnvs->setCursor(UITexts::PickerCursor);
}

void WSelectPicture::Cnvs_MouseDrag(int x, int y, bool shift)
{
    if (!CropSelection::CropActive)
        return;
    Cnvs->setCursor(QCursor(Qt::OpenHandCursor));
    CropSelection::DragCropSelection(x, y, {shift, CropSelection::AsyncShiftKey()});
}

void WSelectPicture::Cnvs_MouseUp(int, int)
{
    if (!GetColorInside)
        Cnvs->unsetCursor();
}

void WSelectPicture::Event_MouseEnter()
{
    unsetCursor();
}

void WSelectPicture::enterEvent(QEnterEvent*)
{
    Event_MouseEnter();
}

void WSelectPicture::keyPressEvent(QKeyEvent* event)
{
    // The window has no cancel button: Escape would throw away the picture, its frame and colour.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    ModalWindow::keyPressEvent(event);
}

void WSelectPicture::BBCrop_Action()
{
    if (CropSelection::CropActive)
        DoGetCrop();
    else
        CropSelection::StartCrop(*Cnvs, P, GameGlobals::KeepTransparency, shiftNow());
}

void WSelectPicture::BBBordure_Action()
{
    GetColorInside = true;
    // The pipette shows once the pointer is on the canvas; from the keyboard it may be there already.
    if (Cnvs->underMouse())
        Cnvs_MouseEnter();
}

bool WSelectPicture::RectBordure_MouseDown(int, int)
{
    // The prompt is the same in every language.
    const QColor chosen = ColorDialogHook ? ColorDialogHook(BordureColor)
                                          : QColorDialog::getColor(BordureColor, this, QStringLiteral("Select a Color"));
    if (!chosen.isValid())
        return false;
    BordureColor = chosen;
    RectBordure->setFillColor(BordureColor);
    ShowPicture();
    return false;
}

void WSelectPicture::PBOk_Action()
{
    IsOk = true;
    if (CropSelection::CropActive) {
        DoGetCrop();
        Cnvs->unsetCursor();
    }
    ShowPicture();
    const bool keepMask = GameGlobals::KeepTransparency;
    const QSize shown(CropSelection::ShownWidth, CropSelection::ShownHeight);
    ResultPicture = TPicture();
    if (!P.isNull() && !shown.isEmpty())
        ResultPicture.Pict = redrawn(P, shown, P.rect(), keepMask);
    ResultPicture.HasAMask = keepMask && !ResultPicture.Pict.isNull();
    dropPictures();
    done(QDialog::Accepted);
}

void WSelectPicture::reject()
{
    CropSelection::CropActive = false;
    dropPictures();
    ModalWindow::reject();
}

void WSelectPicture::dropPictures()
{
    P = QImage();
    CropSelection::CropSourcePict = QImage();
    Cnvs->damage();
}
