#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into a quit through the event loop, so a game ended by the
// session, a terminal or `kill` closes as it does from its menu: the moves are saved and a download
// under way leaves no partial file behind. The handler only writes the signal's number into a
// pipe; the loop reads it and asks the application to quit. A second signal once the quit has
// been asked for ends the program at once, as it would without this object. One at a time; its
// destruction puts the signals back to what they were.
class QuitSignals : public QObject {
    Q_OBJECT
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // False when the pipe or a handler could not be set up; the signals then end the program.
    bool isActive() const { return notifier_ != nullptr; }

private:
    void onSignal();
    void restoreSignals();

    QSocketNotifier* notifier_ = nullptr;
};
