#pragma once
// CLogInfoWidget: function page 9, the log page. Two tabs: the client's own log ("Client") and a
// device's log ("Device"). Whenever the page is shown or the tab changes it rebuilds its map of
// the devices that are logged in and refills the device tab's choice from it.
#include "gui/widgets/CDropWidget.h"

#include <QString>
#include <map>

class CLogInfoClient;
class CLogInfoDevice;
class QTabWidget;

class CLogInfoWidget : public CDropWidget
{
    Q_OBJECT

public:
    explicit CLogInfoWidget(QWidget* parent = nullptr);
    ~CLogInfoWidget() override;

    // Hands the page to the page factory (page 9).
    static void registerPage();

    QTabWidget* tabs() const { return m_tabs; }
    CLogInfoClient* clientTab() const { return m_client; }
    CLogInfoDevice* deviceTab() const { return m_device; }
    // The logged-in devices by id, as last rebuilt.
    const std::map<int, QString>& devices() const { return m_devices; }

signals:
    // 0 before the device tab's choice is refilled, 1 after.
    void updateDevicesInfo(int nType);

public slots:
    void ontabShowChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshDevices();

    QTabWidget* m_tabs = nullptr;
    CLogInfoClient* m_client = nullptr;
    CLogInfoDevice* m_device = nullptr;
    std::map<int, QString> m_devices;
};
