#pragma once
// A titled group of large picture buttons with a line under it naming the button under the mouse.
#include <QIcon>
#include <QSize>
#include <QToolButton>
#include <QWidget>

class QButtonGroup;
class QFrame;
class QGroupBox;
class FlowLayout;
class QGridLayout;
class QVBoxLayout;
class QLabel;

class CFunToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit CFunToolButton(QWidget* parent = nullptr);

    void setPictures(const QString& normal, const QString& hover, const QString& pressed);
    void setId(int id) { m_id = id; }
    int id() const { return m_id; }

signals:
    void btnClicked(int id);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_normal;
    QString m_hover;
    QString m_pressed;
    bool m_usePictures = false;
    int m_id = -1;
};

class CButtonPanel : public QWidget
{
    Q_OBJECT

public:
    explicit CButtonPanel(QWidget* parent = nullptr);

    // A page of button panels stacked in a column that scrolls where the page is too small for
    // them, so their rows keep their room: the widget the panels go into, its layout in column.
    static QWidget* scrollingColumn(QWidget* page, QVBoxLayout** column);

    int addButton(const QString& text, const QString& tip, const QIcon& icon, int id, QSize size,
                  const QString& picture);
    int addButton(const QString& text, const QString& tip, const QIcon& icon, int id, int width, int height,
                  const QString& picture);
    void setTitle(const QString& title);
    void setButtonHidden(int id, bool hidden);
    // Lays the buttons out in a fixed grid of so many columns, in the order they are added,
    // instead of the row that wraps with the panel's width: a button keeps its cell whether the
    // others are shown or hidden and whatever the width, so it stays where the user is about to
    // click. A hidden button leaves its cell empty.
    void setFixedColumns(int columns);

    QAbstractButton* button(int id) const;
    QLabel* tipLabel() const { return m_tip; }

signals:
    void btnClicked(int id);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeInGrid(QAbstractButton* button, int index);

    QButtonGroup* m_group = nullptr;
    // The buttons' row: a row that wraps onto the next line where the panel is narrower than its
    // buttons, so no button is pressed onto its neighbour.
    FlowLayout* m_row = nullptr;
    // The fixed grid that takes the row's place (setFixedColumns), and its number of columns.
    QGridLayout* m_grid = nullptr;
    int m_columns = 0;
    QVBoxLayout* m_column = nullptr;
    QGroupBox* m_box = nullptr;
    QLabel* m_tip = nullptr;
    QFrame* m_filler = nullptr;
};
