#pragma once

#include "platform/SingleInstance.h"
#include "platform/WindowPlace.h"

#include <QDialog>
#include <QPoint>
#include <QPushButton>
#include <QShowEvent>
#include <functional>

// A single-instance modal window ended by OK or Cancel. W has PBOk_Action, which sets IsOk and
// ends the window; Cancel, the close box and Escape all clear IsOk.
template <class W>
class ModalWindow : public QDialog, public SingleInstance<W> {
public:
    // Answers instead of the modal loop when set (tests): it gets the prepared window and ends it
    // with PBOk_Action or PBCancel_Action.
    static inline std::function<void(W&)> ShowModalHook;

    // True only after OK; cleared at each showing by the window's own preparation.
    bool IsOk = false;

    QPushButton* PBOk = nullptr;
    QPushButton* PBCancel = nullptr;

    void PBCancel_Action() { reject(); }

protected:
    ModalWindow() { setModal(true); }

    // Makes the OK (default) and Cancel buttons at their places, tied to the window's actions.
    void makeOkCancel(QPoint okAt, QPoint cancelAt)
    {
        PBOk = okCancelButton("PBOk", okAt);
        PBOk->setDefault(true);
        PBCancel = okCancelButton("PBCancel", cancelAt);
        // Return is OK, also while Cancel has the focus.
        PBCancel->setAutoDefault(false);
        QObject::connect(PBOk, &QPushButton::clicked, this, [this] { static_cast<W*>(this)->PBOk_Action(); });
        QObject::connect(PBCancel, &QPushButton::clicked, this, [this] { static_cast<W*>(this)->PBCancel_Action(); });
    }

    // The modal loop, or the test's answer in its place.
    void runModal()
    {
        // Return is OK at every showing, whatever button took the focus the last time.
        for (QPushButton* b : QObject::findChildren<QPushButton*>())
            b->setAutoDefault(false);
        PBOk->setDefault(true);
        if (ShowModalHook) {
            ShowModalHook(static_cast<W&>(*this));
            hide();
            return;
        }
        exec();
    }

    void reject() override
    {
        IsOk = false;
        QDialog::reject();
    }

    // Each showing after the first comes back where the player left the window.
    void showEvent(QShowEvent* event) override
    {
        if (!event->spontaneous())
            m_place.restore(*this);
        QDialog::showEvent(event);
    }
    void hideEvent(QHideEvent* event) override
    {
        m_place.keep(*this);
        QDialog::hideEvent(event);
    }

private:
    WindowPlace m_place;

    QPushButton* okCancelButton(const char* name, QPoint at)
    {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(at.x(), at.y(), 120, 21);
        return b;
    }
};
