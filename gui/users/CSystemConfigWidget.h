#pragma once
// CSystemConfigWidget: function page 11, "System Config", the client's own settings. One tab,
// "Basic Config", holds the form (CSysBaseConfig).
#include "gui/widgets/CDropWidget.h"

class CSysBaseConfig;
class QTabWidget;

class CSystemConfigWidget : public CDropWidget
{
    Q_OBJECT

public:
    explicit CSystemConfigWidget(QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    CSysBaseConfig* basicConfig() const { return m_basic; }

private:
    QTabWidget* m_tabs = nullptr;
    CSysBaseConfig* m_basic = nullptr;
};
