/*
 * The strip's look follows from three values: the fader, the collapsed flag and the detached flag.
 * The animation writes the fader through its property, and the end of the fade sets the collapsed
 * flag.
 */
#pragma once
// A thin frameless strip anchored to the right edge of another widget that fades away and
// collapses when the mouse leaves it.
#include <QFrame>
#include <QPointer>

class QPropertyAnimation;

class CFancyTabBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)

public:
    explicit CFancyTabBar(QWidget* parent = nullptr);

    float fader() const { return m_fader; }
    void setFader(float value);

    void setAnchor(QWidget* anchor);
    void setDetached(bool detached);
    void setCollapsed(bool collapsed, bool animated);
    // Detaching hides the collapsed flag without clearing it, so it counts again once the strip is
    // attached.
    bool isCollapsed() const { return m_detached ? false : m_collapsed; }
    void setMode(int mode) { m_mode = mode; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void mouseEnter();

public slots:
    // With false it only restores the full strength and the place, without collapsing.
    void onAnimationFinished(bool bAuto);
    void onAnimationFinished() { onAnimationFinished(true); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void reanchor();

    float m_fader = 1.0f;
    // Becomes null when the anchor is destroyed, and reanchor then only sets the size.
    QPointer<QWidget> m_anchor;
    int m_mode = 0;
    bool m_detached = false;
    bool m_collapsed = true;
    QPropertyAnimation* m_animation = nullptr;
};
