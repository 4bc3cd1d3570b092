#pragma once
// The render surface of a video window: a 20-pixel tool bar strip on top and, below it, the render
// frame, a native child window whose X window id the library draws decoded video into. The
// surface places the frame (optionally at a fixed aspect), paints the status text and the idle
// picture, and turns mouse actions into signals: activation, double and right clicks, PTZ arrows
// and region drags for digital zoom.
#include <QFrame>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <memory>
#include <vector>

class QImage;

class CVideoFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CVideoFrame(QWidget* parent);
    ~CVideoFrame() override;

    // The library draws into this window; Qt must never paint it.
    QPaintEngine* paintEngine() const override { return nullptr; }

    int frameWidth() const { return m_frameWidth; }
    int frameHeight() const { return m_frameHeight; }
    int frameLength() const { return m_frameLength; }
    int status() const { return m_status; }

signals:
    void setWndStatus(int status);

public slots:
    void slot_BufferChanged(ulong buffer, int width, int height, int length);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_frameLength = 0;
    int m_status = 0;
    std::vector<unsigned char> m_copy;
};

class QSubWidget : public QFrame
{
    Q_OBJECT

public:
    QSubWidget(QWidget* parent, int index);
    ~QSubWidget() override;

    void setStatusText(const QString& text);
    QString statusText() const { return m_statusText; }
    // The status text as the surface draws it at its present width: cut with "…" when too long.
    QString shownStatusText() const;
    // 0 none, 1 PTZ arrows, any other value region drag.
    void setMouseMode(int mode);
    void resetMouseModes();
    void setKeepProportion(bool keep);
    void setAspect(double aspect);
    void setVideoAspect(double aspect);
    void setAutoProportion(bool on);
    void setZoomRect(int left, int top, int right, int bottom);
    QRect zoomRect() const;
    void showPicture(const QString& text);
    void hidePicture();
    QRect renderFrameGeometry(QPoint* globalPos) const;

    int windowIndex() const { return m_index; }
    void* renderHandle() const { return m_handle; }
    bool isPtzMode() const { return m_ptzMode; }
    bool isRegionMode() const { return m_regionMode; }
    bool isFloating() const { return m_floating; }
    bool isShowing() const { return m_status; }
    bool keepProportion() const { return m_keepProportion; }
    double aspect() const { return m_aspect; }
    double videoAspect() const { return m_videoAspect; }
    bool autoProportion() const { return m_autoProportion; }
    int currentZone() const { return m_zone; }
    void setModeMarker(int marker) { m_modeMarker = marker; }
    int modeMarker() const { return m_modeMarker; }
    QWidget* toolBarStrip() const { return m_strip; }
    CVideoFrame* renderFrame() const { return m_frame; }
    bool hasPicture() const { return m_picture != nullptr; }

    int heightForWidth(int width) const override;

    // Zone of an offset from the centre, y growing downward: 1 up, 2 down, 3 left, 4 right,
    // 5 left-up, 6 left-down, 7 right-up, 8 right-down.
    static int zoneOf(int dx, int dy);

signals:
    void action(QSubWidget* surface);
    void floatingChanged(bool floating);
    void sig_rightBtnClick();
    void DoubleClickVideoWidget(int index);
    void sig_sendPtzCommand(int command, int type);
    void sig_RectanglePoint(void* handle, QPoint start, QPoint cur);
    void sig_selectRegion(void* handle, QPoint start, QPoint end, int width, int height);
    void sig_mouseMovePoint();
    void sig_setText(QString text);
    // True just before the tool bar strip shows (its window may fill it then); false when the
    // video closes and the strip stays hidden until the next one.
    void stripNeeded(bool needed);

public slots:
    void setFloating(bool floating);
    void setActive(bool active, bool show);
    void setActive(bool active) { setActive(active, false); }
    void SetWndStatus(int status);
    void onTimeOut();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QFont statusFont() const;
    static int sectorOf(int ax, int ay);
    void layoutFrame();
    void setZoneCursor(int zone);
    void updateFrameVisibility();
    void setStripVisible(bool visible);

    QString m_statusText;
    std::unique_ptr<QImage> m_picture;
    CVideoFrame* m_frame = nullptr;
    bool m_floating = false;
    bool m_keepProportion = false;
    int m_regionTimer = 0;
    QTimer m_hideTimer;
    int m_index = 0;
    void* m_handle = nullptr;
    bool m_ptzMode = false;
    bool m_regionMode = false;
    int m_zoomLeft = 0, m_zoomTop = 0, m_zoomRight = -1, m_zoomBottom = -1;
    bool m_button = false;
    int m_halfWidth = 0, m_halfHeight = 0;
    int m_deadWidth = 0, m_deadHeight = 0;
    bool m_active = false;
    int m_zone = 0;
    int m_lastCommand = 0;
    bool m_status = false;
    double m_aspect = 0;
    double m_videoAspect = 1.3333333333333333;
    bool m_autoProportion = false;
    QPoint m_dragPoint;
    QPoint m_dragStart;
    QWidget* m_strip = nullptr;
    int m_modeMarker = 0;
    QPoint m_floatingFrom;
};
