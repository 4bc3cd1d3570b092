#pragma once
// CVideoDetectConfig: the video detection page (function code 23) of the configuration window.
// It holds, as tabs, the detections the bound device offers by its ability bytes 7, 8 and 9:
// "Motion Detect", "Camera Masking" and "Video Loss", each page made the first time a device
// offers it and kept. Apply saves the current tab; OK saves it and returns to the main panel,
// whatever the save's outcome; Cancel returns without saving. With no tab, Apply does nothing
// and OK only returns.
//
// The motion page's picture request goes out as catchPicture; the window answers with the
// picture's path through updateCapturePic, which reaches the motion page.
#include "gui/remoteconfig/alarm/CVDBlindDetect.h"
#include "gui/remoteconfig/alarm/CVDMotionDetect.h"
#include "gui/remoteconfig/alarm/CVDVideoLoss.h"

#include <QString>
#include <QWidget>

class QTabWidget;
class QToolButton;

class CVideoDetectConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CVideoDetectConfig(QWidget* parent);

    QTabWidget* tabs() const { return m_tabs; }
    // The pages, null until a device first offered them.
    CVDMotionDetect* motionPage() const { return m_motion; }
    CVDBlindDetect* blindPage() const { return m_blind; }
    CVDVideoLoss* videoLossPage() const { return m_videoLoss; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void returnToMainPanel();
    void catchPicture();
    void updateCapturePic(QString path);

public slots:
    void onApply();
    void onOk();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void removeTabs();
    void offerTabs();

    QTabWidget* m_tabs = nullptr;
    CVDMotionDetect* m_motion = nullptr;
    CVDBlindDetect* m_blind = nullptr;
    CVDVideoLoss* m_videoLoss = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
