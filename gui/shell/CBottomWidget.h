#pragma once
// The status strip under the pages of every main window: a user line and a time line. Nothing
// fills them in; the main window keeps the strip hidden.
#include <QWidget>

class QLabel;

class CBottomWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CBottomWidget(QWidget* parent = nullptr);

private:
    QLabel* m_userTag = nullptr;
    QLabel* m_user = nullptr;
    QLabel* m_timeTag = nullptr;
    QLabel* m_time = nullptr;
};
