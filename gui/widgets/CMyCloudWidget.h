#pragma once
// Form for a cloud server and account. The program does not open it yet; it is kept so that the
// page table is complete.
#include <QWidget>

class QLineEdit;
class QToolButton;

class CMyCloudWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CMyCloudWidget(QWidget* parent = nullptr);
};
