#include "shell/GuardedApplication.h"

#include "shell/App.h"

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        if (App* a = App::instance())
            return a->Event_UnhandledException(&e);
    } catch (...) {
        if (App* a = App::instance())
            return a->Event_UnhandledException(nullptr);
    }
    return true;
}
