/*
 * Hosts the client and device log tabs and keeps the device tab's list of logged-in devices
 * current. The list is rebuilt when the page is shown and when the tab changes, between two
 * updateDevicesInfo() signals that let the device tab keep its selection.
 */
#include "gui/logs/CLogInfoWidget.h"

#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/logs/CLogInfoClient.h"
#include "gui/logs/CLogInfoDevice.h"
#include "gui/logs/LogTable.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QTabWidget>
#include <cstring>

CLogInfoWidget::CLogInfoWidget(QWidget* parent) : CDropWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(35, 30, 35, 30);
    m_tabs = new QTabWidget(this);
    m_tabs->setStyleSheet(QStringLiteral("QTabWidget{background:transparent;}"));
    m_tabs->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(m_tabs);
    m_client = new CLogInfoClient(this);
    m_client->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tabs->addTab(m_client, tr("Client"));
    m_device = new CLogInfoDevice(this);
    m_device->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_tabs->addTab(m_device, tr("Device"));
    // Connected after both tabs are added, because adding the first tab already emits
    // currentChanged, and refreshDevices() needs m_device.
    connect(m_tabs, &QTabWidget::currentChanged, this, &CLogInfoWidget::ontabShowChanged);
    connect(this, &CLogInfoWidget::updateDevicesInfo, m_device, &CLogInfoDevice::onUpdateDevicesInfo);
}

CLogInfoWidget::~CLogInfoWidget() = default;

void CLogInfoWidget::registerPage()
{
    // The page is built only when the creator is called, and without a parent, so the caller has
    // to place it.
    CFuncWidgetManager::setPageCreator(FuncWidget_Log, [](int) -> QWidget* { return new CLogInfoWidget; });
}

void CLogInfoWidget::showEvent(QShowEvent* event)
{
    CDropWidget::showEvent(event);
    refreshDevices();
}

void CLogInfoWidget::ontabShowChanged(int)
{
    refreshDevices();
}

void CLogInfoWidget::refreshDevices()
{
    m_devices.clear();
    CGlobalLogic* logic = CGlobalLogic::instance();
    Pelko_DeviceInfo device;
    std::memset(&device, 0, sizeof device);
    // The walk ends at the first result that is not positive. Devices without a positive login
    // handle are skipped.
    for (int r = logic->getFirstDevice(&device, 0); r > 0; r = logic->getNextDevice(&device, 0)) {
        if (device.LoginHandle > 0)
            m_devices[device.ID] = logtable::localText(device.Name, sizeof device.Name);
    }
    // Both signals run their slot directly within this thread, so tracking is off before clear()
    // and on again after the last item.
    emit updateDevicesInfo(0);
    QComboBox* choice = m_device->deviceChoice();
    choice->clear();
    // The ID goes in as user data, by which the device tab finds its device again.
    for (const auto& [id, name] : m_devices)
        choice->addItem(name, id);
    emit updateDevicesInfo(1);
}
