/*
 * CDrawerBox keeps the headers and pages in one vertical layout, and each CDrawerBoxItem only
 * reports its press, handing over itself. Which pages are open is decided in the box's
 * setCurrentItem, by a press or by a call from outside.
 */
#pragma once
// An accordion panel: a column of header buttons, each with an optional page right below it.
// Pressing a header opens its page and closes the one open before.
#include "gui/widgets/CMyToolButton.h"

#include <QFrame>
#include <QList>
#include <QMap>

class QVBoxLayout;

class CDrawerBoxItem : public CMyToolButton
{
    Q_OBJECT

public:
    CDrawerBoxItem(const QString& text, QWidget* page);
    explicit CDrawerBoxItem(QWidget* parent = nullptr);

    void setTextAlignment(int alignment) { m_textAlignment = alignment; }
    int textAlignment() const { return m_textAlignment; }

signals:
    // Carries the item itself, so one slot of the box serves all headers.
    void pressed(CDrawerBoxItem* item);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Lets the box write the alignment directly when it takes an item in.
    friend class CDrawerBox;
    QPixmap m_picture;
    QPixmap m_checkedPicture;
    int m_textAlignment = Qt::AlignCenter;
};

class CDrawerBox : public QFrame
{
    Q_OBJECT

public:
    explicit CDrawerBox(QWidget* parent = nullptr);

    void addItem(const QString& text, QWidget* page);
    void addItem(CDrawerBoxItem* item);
    void removeItem(CDrawerBoxItem* item);

    int currentIndex() const;
    CDrawerBoxItem* currentItem() const { return m_currentItem; }
    QWidget* currentPage() const { return m_currentPage; }
    QList<CDrawerBoxItem*> items() const { return m_items; }
    // For drawers that place more widgets between the headers.
    QVBoxLayout* boxLayout() const { return m_layout; }

    void setSizeConstraint(int constraint);
    void setAlignment(int alignment);
    void setItemAlignment(int alignment) { m_itemAlignment = alignment; }
    // Changes what later presses do; pages already open stay as they are.
    void setMultiOpen(bool multiOpen) { m_multiOpen = multiOpen; }

    QSize sizeHint() const override { return QSize(200, 200); }

signals:
    // The changing signals carry the item being left, the changed signals the new one, each as a
    // pointer first and then as an index. Null and -1 stand for none.
    void currentItemChanging(CDrawerBoxItem* item);
    void currentItemChanging(int index);
    void currentItemChanged(CDrawerBoxItem* item);
    void currentItemChanged(int index);

public slots:
    virtual void setCurrentItem(CDrawerBoxItem* item);
    virtual void setCurrentItem(int index);

private:
    QVBoxLayout* m_layout = nullptr;
    QList<CDrawerBoxItem*> m_items;
    // Keyed by the item's position when it was added, counted from 1.
    QMap<int, QWidget*> m_pages;
    CDrawerBoxItem* m_currentItem = nullptr;
    QWidget* m_currentPage = nullptr;
    bool m_multiOpen = false;
    int m_itemAlignment = Qt::AlignCenter;
};
