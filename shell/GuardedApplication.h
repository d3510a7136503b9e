#pragma once

#include <QApplication>

// The Qt application whose event delivery is the program's last line of defence: an exception
// escaping any handler, menu action, timer or modal loop is reported once through
// App::Event_UnhandledException, and the program keeps running.
class GuardedApplication : public QApplication {
    Q_OBJECT

public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
