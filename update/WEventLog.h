#pragma once

#include "common/VersionRule.h"
#include "platform/SingleInstance.h"

#include <QWidget>

class QListWidget;

// The updater's event log: a hidden window whose list gets one row per logged text, in order.
// Nothing shows it and rows are never removed. One instance, created hidden on first use.
class WEventLog : public QWidget, public SingleInstance<WEventLog> {
    Q_OBJECT
    friend class SingleInstance<WEventLog>;

public:
    static constexpr ComponentVersion VersionTexts{"WEventLog", "2.0.0", "2.0.0"};

    // The list of logged rows, one column.
    QListWidget* List() const { return m_list; }
    virtual void CheckVersion();

protected:
    // A change of UI language sets the title again, from the update texts.
    void changeEvent(QEvent* event) override;

private:
    WEventLog();
    void _CreateControls0();

    QListWidget* m_list = nullptr;
};
