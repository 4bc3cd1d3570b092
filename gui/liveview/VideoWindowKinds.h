/*
 * The four classes share the CVideoWidget base and differ in which of its virtuals they replace
 * and which child controls they hold. Playback windows replace the handling of button checks,
 * window messages and resizing, tour windows that of activation and showing, and alarm windows
 * that of button checks.
 */
#pragma once
// The window kinds besides the live window: playback windows (grid mode 2), which show no
// controls, tour windows (grid mode 5), whose close button shows only while the window is active,
// and two kinds the program keeps but never creates (alarm and decoder windows).
#include "gui/liveview/CVideoWidget.h"

class QLabel;
class QSlider;
class QToolButton;
class QWidget;

class CPlayViewWidget : public CVideoWidget
{
    Q_OBJECT

public:
    // Takes just a parent and an index, so whatever else the base constructor needs is chosen
    // inside the implementation.
    CPlayViewWidget(QWidget* parent, int index);

    virtual void setActived(bool active);

signals:
    void sig_sliderMoved(int value);

public slots:
    void slot_sliderReleased();
    void slot_sliderPresed();
    void slot_playClicked();
    void slot_stopClicked();
    void slot_quickClicked();
    void slot_slowClicked();
    void slot_saveClicked();
    void slot_captureClicked();
    void slot_openClicked();
    void slot_configClicked();

protected slots:
    void slot_setBtnCheck(Btn_Type_EX type, bool checked) override;
    void slot_wndMesInfo(WndMessage_type type, int value, QString text) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setUpControls();
    void resetControls();

    // The control pointers stay null until assigned, so code that can run before that has to test
    // them.
    QToolButton* m_config = nullptr;
    QWidget* m_topToolBar = nullptr;
    QToolButton* m_open = nullptr;
    QToolButton* m_save = nullptr;
    QToolButton* m_capture = nullptr;
    QWidget* m_playToolBar = nullptr;
    QToolButton* m_play = nullptr;
    QToolButton* m_stop = nullptr;
    QLabel* m_label = nullptr;
    QToolButton* m_faster = nullptr;
    QToolButton* m_slower = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_speed = nullptr;
    bool m_sliderHeld = false;
};

class CTourViewWidget : public CVideoWidget
{
    Q_OBJECT

public:
    // Bar style and surface mode come from the caller here, while the other three kinds take only
    // a parent and an index.
    CTourViewWidget(QWidget* parent, int index, int barStyle, int surfaceMode);

    void OnActive(bool active, bool show) override;
    // Returns null until a button has been assigned to m_close.
    QToolButton* closeButton() const { return m_close; }

public slots:
    void slot_onStopClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolButton* m_close = nullptr;
};

class CAlarmWidget : public CVideoWidget
{
    Q_OBJECT

public:
    CAlarmWidget(QWidget* parent, int index);

    virtual void setActived(bool active);

public slots:
    void slot_onStopClick();

protected slots:
    void slot_setBtnCheck(Btn_Type_EX type, bool checked) override;

private:
    QToolButton* m_stop = nullptr;
};

// Adds only a constructor to the base, so its behaviour after construction is CVideoWidget's own.
class CDecoderWidget : public CVideoWidget
{
    Q_OBJECT

public:
    CDecoderWidget(QWidget* parent, int index);
};
