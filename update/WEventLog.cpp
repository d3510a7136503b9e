/*
 * Builds the updater's event-log window: a top-level window no smaller than 500 x 180 whose one
 * list fills a grid with fixed margins. On each language change its title is taken again from the
 * update texts.
 */
#include "update/WEventLog.h"

#include "update/ModUpdate.h"

#include <QEvent>
#include <QGridLayout>
#include <QListWidget>

WEventLog::WEventLog()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    setObjectName(QStringLiteral("WEventLog"));
    setWindowTitle(QStringLiteral("Eventlog"));
    resize(500, 180);
    setMinimumSize(500, 180);
    setMaximumSize(32000, 32000);
    // The list is built last, once the size limits are set, so the layout starts from the 500 x
    // 180 geometry.
    _CreateControls0();
}

void WEventLog::_CreateControls0()
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List"));
    QFont font = m_list->font();
    font.setPointSize(10);
    m_list->setFont(font);
    // One row at a time can be selected; rows stay in the order they were added.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // 20, 14, 460 x 146 in the 500 x 180 window, and it grows with the window on every side.
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 14, 20, 20);
    grid->addWidget(m_list, 0, 0);
}

void WEventLog::CheckVersion()
{
    CheckComponentVersion(VersionTexts);
}

void WEventLog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(ModUpdate::Texts.WEventLogTitle);
    // The base handler runs for every event type, language change included, so Qt's own handling
    // of other changes is kept.
    QWidget::changeEvent(event);
}
