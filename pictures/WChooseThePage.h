#pragma once

#include "pictures/ModalWindow.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>

class CombiEditNumStd;
class DocumentPages;
class QLabel;

// The page chooser for a file that holds several pictures: shows the pictures of
// GameGlobals::ChosenPicList one at a time, fitted on a grey ground, with a numeric control to
// step through them, and keeps the one chosen. One instance, created hidden on first use.
// A document read by the page has its pages rendered as they are asked for (SetPages): the
// last page asked for is shown when it arrives, and OK waits for it.
class WChooseThePage : public ModalWindow<WChooseThePage> {
    Q_OBJECT

public:
    // The page shown, from 0; the result after OK.
    int page = 0;
    // The picture shown.
    QImage Pict;

    QLabel* Cnvs = nullptr;
    ::CombiEditNumStd* CombiEditNumStd1 = nullptr;
    // The canvas's own picture, made at the first showing and kept for the life of the window.
    QPixmap Backdrop;

    // Where the pages of a document read by the page come from, for the next showing (none:
    // every page is in the list).
    void SetPages(DocumentPages* pages);
    // Prepares the window for the current list and shows it modally.
    void ShowModal();
    void PBOk_Action();
    void CombiEditNumStd1_CValueChanged(double value);
    // Fits Pict into the canvas, keeping its proportions, centred on the grey ground.
    void AjustePicture();

private:
    friend class SingleInstance<WChooseThePage>;
    void pageArrived(int arrived);
    void pageFailed(int failed);
    // Asks for the page, unless it is held or on its way.
    void fetch(int wanted);

    QPointer<DocumentPages> m_pages;
    // The page last drawn on the canvas, and whether OK came before its page.
    int m_drawn = 0;
    bool m_okWhenArrived = false;
    WChooseThePage();
    // The set-up of each showing; never run again while the window is up, so a range message or
    // a return from another application leaves the page as it is.
    void Event_Activate();
};
