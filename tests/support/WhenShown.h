#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

// Runs a script on the single window of class W as soon as it is up in its modal loop, with real
// events sent to its widgets, then ends the loop if the script left the window open: a failed
// check inside the script must not hang the test. Lives for the scope that opens the window.
template <class W>
class WhenShown {
public:
    explicit WhenShown(std::function<void(W&)> script) : m_script(std::move(script))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start();
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

    // Whether the window came up and the script ran.
    bool ran() const { return m_ran; }

private:
    void poll()
    {
        W* w = W::instanceIfExists();
        if (!w || !w->isVisible())
            return;
        m_timer.stop();
        m_ran = true;
        m_script(*w);
        if (w->isVisible())
            static_cast<QDialog*>(w)->reject();
    }

    QTimer m_timer;
    std::function<void(W&)> m_script;
    bool m_ran = false;
};
