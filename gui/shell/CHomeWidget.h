#pragma once
// The home page: three titled groups of large function buttons. A click asks the main window to
// open that function's page; "Monitor" stands for the next free live-view page.
#include "gui/widgets/CDropWidget.h"

#include <QIcon>

class CButtonPanel;

class CHomeWidget : public CDropWidget
{
    Q_OBJECT

public:
    explicit CHomeWidget(QWidget* parent = nullptr);

    // Group 0 "General Functions", 1 "Config Manager", 2 "Extensions"; -1 for any other group.
    int addFunction(int group, const QString& text, const QString& tip, const QIcon& icon, int id,
                    const QString& picture = QString());
    CButtonPanel* panel(int group) const;

signals:
    void selectedFuction(int id);

public slots:
    void onFuctionSelected(int id);

private:
    CButtonPanel* m_config = nullptr;
    CButtonPanel* m_general = nullptr;
    CButtonPanel* m_extensions = nullptr;
};
