#pragma once
// What the device pages' tests add to the page fixture: a short LAN search, the rows of the shared
// device tables, and the stored devices read back from the library.
#include "tests/support/PageTest.h"

#include <QString>
#include <QStringList>

class CDeviceManagerWidget;
class QStandardItemModel;

namespace devicestest {

// The device manager's search waits this long (the world answers within it).
constexpr int kSearchMs = 300;
// Makes the device manager's LAN search short.
void useShortSearch();

// The shared models: LAN results (5), the device list (6), the batch upgrade list (11).
QStandardItemModel* lanModel();
QStandardItemModel* deviceModel();
QStandardItemModel* upgradeModel();

// The row of a model whose column-0 item has the role's value, or -1.
int rowWith(QStandardItemModel* model, int role, const QVariant& value);

// Runs one search through the page's button and waits until the page took all of it.
bool searchOnce(CDeviceManagerWidget& page);

// The library's stored name of the device, empty when it has none.
QString storedName(long device);
// The logged-in user's config.ini.
QString userConfigPath();

} // namespace devicestest
