#pragma once
// Form for a cloud server and account: function page 16 of the page factory. Nothing in the
// program opens that page yet, and the form has no logic of its own.
#include <QWidget>

class QLineEdit;
class QToolButton;

class CMyCloudWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CMyCloudWidget(QWidget* parent = nullptr);
};
