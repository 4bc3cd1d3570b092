#pragma once
// One cell of the video window grid: a frame around a render surface, with a title on the
// surface's tool bar strip, the active border, the channel tag of the channel it shows, and the
// surface's mouse actions passed on as signals that name the window by its render handle (the
// native handle of its render frame, which the library draws into).
#include "gui/liveview/QSubWidget.h"
#include "gui/liveview/VideoTypes.h"
#include "gui/widgets/CElidedLabel.h"

#include <QFrame>
#include <QPoint>
#include <QRect>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

class CVideoWidget : public QFrame
{
    Q_OBJECT

public:
    CVideoWidget(QWidget* parent, int index, int barStyle, int surfaceMode);
    ~CVideoWidget() override;

    virtual void OnActive(bool active, bool show);
    virtual void setSurfaceAcceptDrops(bool accept);
    virtual void setSurfaceEventFilter(QObject* filter);
    virtual void setFishEyeEnable(bool enable, int lensType);
    virtual void setWndTitle(const QString& title);

    void* renderHandle() const { return m_handle; }
    int windowIndex() const { return m_index; }
    bool isActive() const { return m_active; }
    void sendWndMessage(WndMessage_type type, int value, const QString& text);
    void setSoundOn(bool on) { m_soundOn = on; }
    bool isSoundOn() const { return m_soundOn; }
    void setSurfaceStatus(int status);
    void updateSurface();
    void setMouseMode(int mode);
    bool isRegionMode() const;
    bool isPlaying() const;
    bool isSurfaceFloating() const;
    void setKeepProportion(bool keep);
    void setAspect(double aspect);
    void setVideoAspect(double aspect);
    void setAutoProportion(bool on);
    void moveBar();
    QRect surfaceGeometry(QPoint* globalPos) const;
    void showPicture(const QString& text);
    void hidePicture();
    void setChannelTag(int tag) { m_channelTag = tag; }
    int channelTag() const { return m_channelTag; }
    CVideoFrame* renderFrame() const;
    QSubWidget* surface() const { return m_surface; }
    QWidget* toolBarStrip() const { return m_strip; }
    // Made when the strip first shows or when asked for.
    CElidedLabel* titleLabel();

signals:
    void sig_colorBtnClicked();
    void sig_ptzBtnClicked();
    void sig_activWnd(void* handle);
    void sig_OnMouseRightBtnClick(void* handle);
    void sig_OnBtnClick(void* handle, Btn_Type_EX type);
    void sig_dbWndclick(void* handle);
    void sig_setBtnCheck(Btn_Type_EX type, bool checked);
    void sig_resetWnd();
    void sig_wndMesInfo(WndMessage_type type, int value, QString text);
    void sig_sendPtzCommand(void* handle, int command, int type);
    void sig_RectanglePoint(void* handle, QPoint start, QPoint cur);
    void sig_ChangeProtortion(void* handle, int index);
    void floatingChanged(void* handle, bool floating);
    void sig_ChangeFishMode(void* handle, int index);

public slots:
    void setSubFloating(bool floating);
    void slot_onMousePress(QSubWidget* surface);
    void slot_OnMouseRightClick();
    void slot_dbVideoWidget();
    void slot_sendPtzCommand(int command, int type);
    void slot_RectanglePoint(QPoint start, QPoint cur);
    void slot_OnFloatingChanged(bool floating);
    void slot_OnChangeProtortion(int index);
    void slot_OnChangeFishMode(int index);

protected slots:
    virtual void slot_setBtnCheck(Btn_Type_EX type, bool checked);
    virtual void slot_resetWnd();
    virtual void slot_wndMesInfo(WndMessage_type type, int value, QString text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QHBoxLayout* stripLayout() const { return m_stripLayout; }
    // Lets the title label go while the strip stays hidden; the title is kept for the next one.
    void releaseTitle();

private:
    QVBoxLayout* m_mainLayout = nullptr;
    QHBoxLayout* m_stripLayout = nullptr;
    QVBoxLayout* m_surfaceLayout = nullptr;
    QWidget* m_strip = nullptr;
    void ensureTitle();

    CElidedLabel* m_title = nullptr;
    QString m_titleText;
    QSubWidget* m_surface = nullptr;
    int m_index = 0;
    bool m_active = false;
    bool m_soundOn = false;
    void* m_handle = nullptr;
    int m_channelTag = 0;
};
