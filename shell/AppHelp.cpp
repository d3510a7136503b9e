// The application object's help command.
#include "shell/App.h"

#include "common/UITexts.h"
#include "platform/Environment.h"
#include "platform/MessageService.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcShell)

void App::DoHelp()
{
    platform::Environment& env = platform::Environment::instance();
    const QString path = QDir(env.resourcesFolder()).filePath(QStringLiteral("Documentation Mac/") + UITexts::HelpFileName);
    // A missing document and a failed open are both logged and both fall through to the message
    // and the web help; only a successful open returns early.
    if (!QFileInfo(path).isFile())
        qCWarning(lcShell).noquote() << "help: no document at" << path;
    else if (env.openUrl(QUrl::fromLocalFile(path)))
        return;
    else
        qCWarning(lcShell).noquote() << "help: could not open" << path << "with" << env.opener();
    platform::MsgBox(UITexts::MsgHelpNotFound + UITexts::HelpFileName + QStringLiteral(".\n") + UITexts::MsgTryWeb);
    // The web help is opened after the message in every case, and whether it opened is not
    // checked.
    env.openUrl(QUrl(UITexts::HelpWebURL));
}
