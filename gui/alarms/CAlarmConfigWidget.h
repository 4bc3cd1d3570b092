#pragma once
// CAlarmConfigWidget: the alarm configuration page (page 14), a tab container with one tab,
// "Global Config" (CAlarmGlobalConfigWidget).
#include "gui/widgets/CDropWidget.h"

class CAlarmGlobalConfigWidget;
class QTabWidget;

class CAlarmConfigWidget : public CDropWidget
{
    Q_OBJECT

public:
    explicit CAlarmConfigWidget(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    CAlarmGlobalConfigWidget* globalConfig() const { return m_global; }

private:
    QTabWidget* m_tabs = nullptr;
    CAlarmGlobalConfigWidget* m_global = nullptr;
};
