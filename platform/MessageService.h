#pragma once

#include "platform/Installable.h"

#include <QString>

namespace platform {

// Message boxes by the style codes the program uses: 0 plain, 48 warning with OK, 52 warning with
// Yes/No, 64 information. Texts are always shown as plain text. Answers: 1 OK, 6 yes, 7 no.
class MessageService : public Installable<MessageService> {
public:
    static constexpr int StylePlain = 0;
    static constexpr int StyleWarning = 48;
    static constexpr int StyleWarningYesNo = 52;
    static constexpr int StyleInformation = 64;
    static constexpr int AnswerOk = 1;
    static constexpr int AnswerYes = 6;
    static constexpr int AnswerNo = 7;

    virtual ~MessageService() = default;
    virtual int show(const QString& text, int style, const QString& title) = 0;

    // The real service, used when none is installed.
    static MessageService& fallback();
};

// Shorthand for MessageService::instance().show().
int MsgBox(const QString& text, int style = MessageService::StylePlain, const QString& title = {});

} // namespace platform
