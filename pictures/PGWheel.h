#pragma once

#include <QWidget>

// A small busy wheel: spokes round a centre, the leading one darkest and the ones behind it
// fading. It does not turn by itself; each Step moves it on by one spoke and repaints it.
class PGWheel : public QWidget {
    Q_OBJECT

public:
    static constexpr int Spokes = 8;

    explicit PGWheel(QWidget* parent = nullptr);

    // Moves the leading spoke on by one and repaints.
    void Step();
    // The leading spoke, 0 .. Spokes - 1.
    int phase() const { return m_phase; }

    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_phase = 0;
};
