#pragma once
// A list view that reports right-button presses on its current item.
#include <QListView>

class CMyListView : public QListView
{
    Q_OBJECT

public:
    explicit CMyListView(QWidget* parent = nullptr);

signals:
    void rightClicked(QModelIndex index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// An icon from the program's built-in pictures: ":/Resources/images/<name>", else
// ":/Resources/images/win/<name>"; an empty icon when neither exists.
QIcon createIconSet(const QString& name);
// The icon of a fixed built-in picture.
QIcon createDefaultIconSet();
