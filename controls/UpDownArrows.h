#pragma once

#include <QWidget>

class QToolButton;

// A pair of small arrow buttons stacked vertically; a click (repeated while held) on the upper one
// raises Up, on the lower one Down.
class UpDownArrows : public QWidget {
    Q_OBJECT

public:
    explicit UpDownArrows(QWidget* parent = nullptr);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

Q_SIGNALS:
    void Up();
    void Down();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeButtons();

    QToolButton* m_up = nullptr;
    QToolButton* m_down = nullptr;
};
