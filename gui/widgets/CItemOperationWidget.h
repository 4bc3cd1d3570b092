#pragma once
// A borderless row of small operation buttons (edit, delete, play ...) for a table cell.
#include <QWidget>

class QHBoxLayout;

class CItemOperationWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CItemOperationWidget(QWidget* parent = nullptr);

    // Appends the widget to the row and adopts it; a null widget changes nothing.
    void addWidget(QWidget* widget, int tag);

private:
    QHBoxLayout* m_layout = nullptr;
    int m_tag = 0;
};
