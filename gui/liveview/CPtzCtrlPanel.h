#pragma once
// The PTZ control panel: an eight-direction circular pad, zoom, iris and focus buttons, a speed
// slider, preset go-to, set and delete, cruise start and stop, and the cruise dialog. Every
// control ends in ptzContral(code, value) or, from the cruise dialog, cruiseControl.
#include <QDialog>
#include <QFrame>
#include <QPoint>
#include <QPointer>
#include <QToolButton>

class CDialogTitle;
class CPointTourDialog;
class QComboBox;
class QLabel;
class QSlider;

// A tool button that carries a command code and reports press (code, 1) and release (code, 0).
class CCommandButton : public QToolButton
{
    Q_OBJECT

public:
    explicit CCommandButton(QWidget* parent);

    void setCommand(int code) { m_command = code; }
    int command() const { return m_command; }
    void setStateText(bool on) { m_stateText = on; }

signals:
    void clicked(int command, int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_command = 0;
    bool m_stateText = false;
};

// The circular pad: eight masked wedges on top of each other, and a disabled centre.
class CPTZButtons : public QFrame
{
    Q_OBJECT

public:
    explicit CPTZButtons(QWidget* parent);

    // Point of the ring of radius r at the angle (degrees, clockwise from straight up).
    static QPoint ringPoint(int radius, double degrees);
    CCommandButton* centreButton() const { return m_centre; }
    CCommandButton* sectorButton(int code) const;

signals:
    void clicked(int command, int value);

private:
    CCommandButton* m_sectors[8] = {};
    CCommandButton* m_centre = nullptr;
    QSize m_size{94, 91};
    int m_outer = 46;
    int m_inner = 20;
};

class CPtzCtrlPanel : public QDialog
{
    Q_OBJECT

public:
    explicit CPtzCtrlPanel(QWidget* parent);

    // The pad, the six buttons and the slider together.
    void setControlsEnabled(bool enabled);
    // Puts the panel over the middle of the video window whose camera it steers (kept on the
    // screen), now and whenever it is resized; without one it stands in the desktop's middle.
    void placeOver(QWidget* videoWindow);

    CPTZButtons* pad() const { return m_pad; }
    QSlider* speedSlider() const { return m_speed; }
    QLabel* speedValue() const { return m_speedValue; }
    QComboBox* presetBox() const { return m_presets; }
    QComboBox* cruiseBox() const { return m_cruises; }
    CCommandButton* button(const QString& toolTip) const;
    QToolButton* gotoButton() const { return m_goto; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* deleteButton() const { return m_delete; }
    QToolButton* startButton() const { return m_start; }
    QToolButton* stopButton() const { return m_stop; }
    QToolButton* editButton() const { return m_edit; }
    CPointTourDialog* cruiseDialog() const { return m_cruiseDialog; }

signals:
    void ptzContral(int code, int value);
    void cruiseControl(int command, int cruise, int preset, int stay);

public slots:
    void onSpeedValueChange(int value);
    void onGotoBtnClicked();
    void onAddBtnClicked();
    void onDelBtnClicked();
    void onStartBtnClicked();
    void onStopBtnClicked();
    void onEditBtnClicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CDialogTitle* m_title = nullptr;
    CPTZButtons* m_pad = nullptr;
    QList<CCommandButton*> m_buttons;
    QToolButton* m_extend = nullptr;
    QComboBox* m_cruises = nullptr;
    QComboBox* m_presets = nullptr;
    QSlider* m_speed = nullptr;
    QLabel* m_speedValue = nullptr;
    QToolButton* m_goto = nullptr;
    QToolButton* m_add = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_start = nullptr;
    QToolButton* m_stop = nullptr;
    QToolButton* m_edit = nullptr;
    CPointTourDialog* m_cruiseDialog = nullptr;
    QPointer<QWidget> m_steered;
};
