#pragma once
// A tool button that can draw itself from four pictures (normal, hover, pressed or checked,
// disabled), that can bind another widget's visibility to its checked state, and that carries
// user data.
#include <QBrush>
#include <QMap>
#include <QPixmap>
#include <QToolButton>
#include <QVariant>

class CMyToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit CMyToolButton(const QString& text = QString(), QWidget* parent = nullptr);

    void setBindWidget(QWidget* widget);
    QWidget* bindWidget() const { return m_bindWidget; }

    void setPixmaps(const QString& normal, const QString& pressed, const QString& hover,
                    const QString& disabled, const QRect& source = QRect());
    bool hasPixmaps() const { return m_pixmapsSet; }

    QVariant userData(int key) const { return m_userData.value(key); }
    void setUserData(int key, const QVariant& value) { m_userData.insert(key, value); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;

private:
    void takeBrush(const QPixmap& picture);

    int m_paintMode = 1;
    QWidget* m_bindWidget = nullptr;
    QMap<int, QVariant> m_userData;
    bool m_pixmapsSet = false;
    QPixmap m_normal;
    QPixmap m_hover;
    QPixmap m_pressed;
    QPixmap m_disabled;
    QBrush m_background;
};
