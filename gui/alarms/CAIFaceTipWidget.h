#pragma once
// CAIFaceTipWidget: a small frameless pop-up showing one face with its age. In fading mode it
// fades out while the pointer is elsewhere (entering it brings it back) and stays, invisible,
// until it is closed; in static mode it stays opaque without the age. It is dragged by the left
// button. No page of the program makes it.
#include <QPixmap>
#include <QPoint>
#include <QWidget>

class QImage;
class QLabel;
class QTimer;
class QToolButton;

// The face the pop-up shows: the four attribute words pick the attribute picture when no picture
// comes with it.
struct sAiFaceTipInfo
{
    int attributeA = 0;
    int gender = 0;
    int attributeB = 0;
    int attributeC = 0;
    int age = 0;
    int reserved1 = 0;
    int reserved2 = 0;
    QImage* picture = nullptr;
};

class CAIFaceTipWidget : public QWidget
{
    Q_OBJECT

public:
    static constexpr double kStartOpacity = 0.7;
    static constexpr double kFadeStep = 0.005;
    static constexpr int kQuietTicks = 50;
    static constexpr int kTickMs = 10;

    CAIFaceTipWidget(int staticMode, int reserved, QWidget* parent = nullptr);
    ~CAIFaceTipWidget() override;

    void setFaceInfo(sAiFaceTipInfo info);

    double opacity() const { return m_opacity; }
    bool fading() const;
    QLabel* faceLabel() const { return m_face; }
    QLabel* ageTitleLabel() const { return m_ageTitle; }
    QLabel* ageLabel() const { return m_age; }
    QToolButton* closeButton() const { return m_close; }

public slots:
    void onBtnClose();
    void changeSkin();
    // One step of the fade (the 10 ms timer's).
    void onFadeTick();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setBackground(const QPixmap& picture);
    void applyOpacity(double opacity);
    void showPicture(const QPixmap& picture);

    bool m_static;
    QPixmap m_background;
    QLabel* m_face = nullptr;
    QLabel* m_ageTitle = nullptr;
    QLabel* m_age = nullptr;
    QToolButton* m_close = nullptr;
    QTimer* m_fade = nullptr;
    double m_opacity = 1.0;
    int m_ticks = 0;
    bool m_inside = false;
    QPoint m_dragOffset;
};
