/*
 * Provides the Qt message box that MessageService::instance() falls back to when no service is
 * installed, and MsgBox, which routes through whichever service is current. Each call builds a
 * modal box, maps the style code to an icon and buttons, and maps the button pressed back to an
 * answer code.
 */
#include "platform/MessageService.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {

namespace {

class QtMessageService final : public MessageService {
public:
    int show(const QString& text, int style, const QString& title) override
    {
        QMessageBox box;
        box.setTextFormat(Qt::PlainText);
        box.setText(text);
        // An empty title falls back to the application's display name.
        box.setWindowTitle(title.isEmpty() ? QApplication::applicationDisplayName() : title);
        switch (style) {
        case StyleWarning:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case StyleWarningYesNo:
            box.setIcon(QMessageBox::Warning);
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case StyleInformation:
            box.setIcon(QMessageBox::Information);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        // Any style code other than the three named ones gets a box with no icon and an OK button.
        default:
            box.setIcon(QMessageBox::NoIcon);
            box.setStandardButtons(QMessageBox::Ok);
            break;
        }
        const int answer = box.exec();
        if (answer == QMessageBox::Yes)
            return AnswerYes;
        if (answer == QMessageBox::No)
            return AnswerNo;
        // Any result other than Yes or No, OK included, answers AnswerOk.
        return AnswerOk;
    }
};


} // namespace

MessageService& MessageService::fallback()
{
    // Made on first use and kept for the whole process.
    static QtMessageService real;
    return real;
}

int MsgBox(const QString& text, int style, const QString& title)
{
    return MessageService::instance().show(text, style, title);
}

} // namespace platform
