#pragma once
// Caption bars of frameless windows: three small buttons (minimise, maximise/restore, close), a
// painted title, and dragging of the window by the bar.
#include <QColor>
#include <QFont>
#include <QFrame>
#include <QRect>
#include <QSize>

class QToolButton;

class CTitleBar : public QFrame
{
    Q_OBJECT

public:
    explicit CTitleBar(QWidget* window);

    void loadButtonIcons(const QString& skinDir);
    void setTitleColor(const QColor& color);
    void setTitleAlignment(int alignment);
    void setMinButtonHidden(bool hidden);
    bool isMaximized() const { return m_maximized; }
    void setFollowBar(CTitleBar* bar);
    void moveFollowWindow(int x, int y);

    QString title() const { return m_title; }
    // The font the title is painted in: the bar's own, at 12 points and bold.
    QFont titleFont() const;
    QColor titleColor() const { return m_titleColor; }
    int titleAlignment() const { return m_titleAlignment; }
    QToolButton* minButton() const { return m_minButton; }
    QToolButton* maxButton() const { return m_maxButton; }
    QToolButton* closeButton() const { return m_closeButton; }
    // The part of the target window a press drags it by, in the window's coordinates: the bar but
    // its buttons at the right. A drag keeps a strip of it within the screen's work area.
    virtual QRect grabArea() const;

public slots:
    void setTitle(QString title);
    virtual void onMinimal() = 0;
    virtual void onMaxNormal(bool b) = 0;
    void onMaxNormal() { onMaxNormal(false); }
    virtual void onClose() = 0;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    bool m_maximized = false;
    QRect m_normalGeometry;
    QWidget* m_window = nullptr;
    QToolButton* m_minButton = nullptr;
    QToolButton* m_maxButton = nullptr;
    QToolButton* m_closeButton = nullptr;

private:
    QColor m_titleColor = Qt::black;
    QString m_title = QStringLiteral("test title");
    int m_titleAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_dragging = false;
    bool m_moving = false; // the drag went past the drag distance
    int m_windowX = 0;
    int m_windowY = 0;
    int m_mouseX = 0;
    int m_mouseY = 0;
    QRect m_workArea; // read at the press
    QSize m_buttonSize = QSize(20, 20);
    bool m_follow = true;
    CTitleBar* m_followBar = nullptr;
    bool m_doubleClickLocked = false;
};

class CDialogTitle : public CTitleBar
{
    Q_OBJECT

public:
    explicit CDialogTitle(QWidget* window);

    void setSkinPath(const QString& skinDir);

signals:
    void closed();

public slots:
    void onClose() override;
    void onMaxNormal(bool b) override;
    void onMaxNormal() { onMaxNormal(false); }
    void onMinimal() override;

private:
    QString m_skinDir;
};
