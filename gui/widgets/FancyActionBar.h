/*
 * Declares a button with an animated hover level and a bar that holds one such button for each
 * action.
 */
#pragma once
// A horizontal bar of animated action buttons. The program does not show it yet.
#include <QToolButton>
#include <QWidget>

class QAction;
class QHBoxLayout;

class FancyToolButton : public QToolButton
{
    Q_OBJECT
    Q_PROPERTY(float fader READ fader WRITE setFader)

public:
    explicit FancyToolButton(QWidget* parent = nullptr);

    float fader() const { return m_fader; }
    // Called by the animation at each step through the property system; update() only queues the
    // repaint.
    void setFader(float value)
    {
        m_fader = value;
        update();
    }
    void forceVisible(bool visible);

    QSize sizeHint() const override;
    // Lets a layout squeeze the button far below its size hint; its texts are then elided.
    QSize minimumSizeHint() const override { return QSize(8, 8); }

public slots:
    void actionChanged();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void animateFader(float to);

    float m_fader = 0.0f;
    bool m_forceVisible = false;
};

class FancyActionBar : public QWidget
{
    Q_OBJECT

public:
    explicit FancyActionBar(QWidget* parent = nullptr);

    void addAction(QAction* action);
    void insertAction(int index, QAction* action);

    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // The bar paints nothing itself; its child buttons still paint themselves.
    void paintEvent(QPaintEvent*) override {}

private:
    QHBoxLayout* m_actionsLayout = nullptr;
};
