/*
 * The bar has three looks: a thin collapsed strip, an expanded column and, between them, a fade
 * driven through the fader property. Locking overrides the collapse without clearing it, so
 * unlocking brings back the earlier state. Size comes from sizeHint() and place from replace(),
 * both of which depend on the attached target.
 */
#pragma once
// A narrow, fading side bar with two checkable items, "PTZ" and "VideoColor", that show a PTZ
// panel and a colour panel beside it. Complete, but no page shows it: the pages reach the same
// panels through the grid.
#include <QFrame>
#include <QList>

class CColorControlWidget;
class CPtzCtrlPanel;
class QAction;
class QPropertyAnimation;

class SideBar : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)

public:
    explicit SideBar(QWidget* parent);
    ~SideBar() override;

    float fader() const { return m_fader; }
    void setFader(float value)
    {
        m_fader = value;
        update();
    }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Keeps a plain pointer and takes no ownership, so the target must outlive its use here. The
    // bar moves to it at the next expansion or collapse, not in this call.
    void attachTo(QWidget* target);
    void setLocked(bool locked);
    bool isCollapsed() const { return !m_locked && m_collapsed; }
    void setPainting(bool on);
    bool isPainting() const { return m_painting; }
    QAction* addAction(QAction* action);
    QAction* addAction(const QString& text, const QIcon& icon);
    const QList<QAction*>& items() const { return m_actions; }

    // Both panels are null before the first bar is made and after the bar that owns them is
    // destroyed.
    static CColorControlWidget* colorPanel();
    static CPtzCtrlPanel* ptzPanel();

signals:
    void mouseEnter();
    void itemPressed(QAction* action);
    void itemClicked(QAction* action);

public slots:
    void onAnimationFinished(bool automatic);
    void onAnimationFinished() { onAnimationFinished(true); }
    void onColorContral(bool show);
    void onPTZContral(bool show);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    static constexpr int kItemHeight = 60;
    void expandNow();
    void replace();
    QAction* itemAt(const QPoint& pos) const;

    float m_fader = 1.0f;
    QList<QAction*> m_actions;
    QAction* m_pressed = nullptr;
    QWidget* m_target = nullptr;
    bool m_locked = false;
    bool m_collapsed = true;
    bool m_painting = true;
    QPropertyAnimation* m_animation = nullptr;
};
