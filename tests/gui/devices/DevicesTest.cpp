/*
 * Shortens the LAN search, runs it through the page's button and reads back what it left in the
 * shared models and the library. The search time goes into the client settings file, so it is
 * written before the search it should shorten. Rows are then found by the value of a role.
 */
#include "tests/gui/devices/DevicesTest.h"

#include "gui/app/ClientSettings.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/UserFolder.h"
#include "gui/devices/CDeviceManagerWidget.h"

#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <cstring>

namespace devicestest {

void useShortSearch()
{
    QSettings settings(clientSettingsPath(), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Timing/DeviceManagerSearch"), kSearchMs);
}

bool searchOnce(CDeviceManagerWidget& page)
{
    // The spy is attached before the click, so an early end signal is counted too.
    pagetest::GuiThreadSpy ended(CGlobalLogic::instance(), &CGlobalLogic::searchDeviceEnded);
    QTest::mouseClick(page.searchButton(), Qt::LeftButton);
    return pagetest::waitUntil([&] { return ended.count() == 1 && page.searchButton()->isEnabled(); });
}

QStandardItemModel* lanModel()
{
    return CModelManager::instance()->getModel(MODEL_LAN_SEARCH);
}

QStandardItemModel* deviceModel()
{
    return CModelManager::instance()->getModel(MODEL_DEVICE_LIST);
}

QStandardItemModel* upgradeModel()
{
    return CModelManager::instance()->getModel(MODEL_BATCH_UPGRADE);
}

int rowWith(QStandardItemModel* model, int role, const QVariant& value)
{
    for (int row = 0; row < model->rowCount(); ++row) {
        // item() is null for an unset cell; that row is skipped.
        const QStandardItem* item = model->item(row, 0);
        if (item && item->data(role) == value)
            return row;
    }
    return -1;
}

QString storedName(long device)
{
    Pelko_DeviceInfo info;
    std::memset(&info, 0, sizeof info);
    if (CGlobalLogic::instance()->getDeviceInfo(device, &info) <= 0)
        return {};
    // The length is bounded by the array, so a missing terminator does no harm.
    return QString::fromLocal8Bit(info.Name, int(strnlen(info.Name, sizeof info.Name)));
}

QString userConfigPath()
{
    return loggedInUserFolder() + QStringLiteral("/config.ini");
}

} // namespace devicestest
