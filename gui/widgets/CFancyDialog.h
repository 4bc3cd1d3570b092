#pragma once
// A dimming dialog with a floating, rounded content window centred over it. The program does not
// show it yet.
#include "gui/widgets/FramelessLook.h"

#include <QDialog>
#include <QFrame>

class CWindow : public QFrame
{
    Q_OBJECT

public:
    explicit CWindow(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CFancyDialog : public QDialog
{
    Q_OBJECT

public:
    explicit CFancyDialog(QWidget* parent = nullptr);
    ~CFancyDialog() override;

    CWindow* contentWindow() const { return m_window; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void centreWindow();

    CWindow* m_window = nullptr;
};
