#pragma once

#include "platform/MessageService.h"

#include <QList>

// Records every message box and answers with a preset answer.
class FakeMessageService : public platform::MessageService {
public:
    struct Shown {
        QString text;
        int style;
        QString title;
    };

    int show(const QString& text, int style, const QString& title) override
    {
        shown.append({text, style, title});
        return style == StyleWarningYesNo ? yesNoAnswer : AnswerOk;
    }

    QList<Shown> shown;
    int yesNoAnswer = AnswerYes;
};
