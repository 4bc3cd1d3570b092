// Pictures of the storage page of the device configuration window, bound to the demo world's
// "Lobby NVR" with its two disks, and of the partition dialog for its first disk.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/system/CDiskConfig.h"
#include "gui/remoteconfig/system/CDiskPartitionWidget.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QStandardItemModel>
#include <QTableView>
#include <cstdlib>

PELKO_SCREENS(storage)
{
    ConfigWindowShots shots(book, QStringLiteral("storage"), QSize(1200, 640));
    if (!shots.loggedIn())
        return;
    const QString& sheet = shots.sheet();
    const long lobby = shots.device();
    CDeviceConfigWidget* window = shots.window();
    if (window) {
        confighost::ConfigPageHarness host;
        // The disks belong to the recorder and not to a channel, hence -1. The binding must stand
        // before showFunction opens the page.
        host.bind(lobby, -1, 5000);
        auto* page = qobject_cast<CDiskConfig*>(host.showFunction(26));
        if (page) {
            confighost::ConfigPageHarness::waitLoaded(page, 5000);
            book.addWidget("storage-disks",
                           "Disk Manager for Lobby NVR: its two disks, a read/write and a snapshot partition "
                           "on the first, a redundant one on the second",
                           window);
            // Rows count from 0, so this is the third one, which the caption names as partition
            // 1-2.
            page->tableView()->selectRow(2);
            book.addWidget("storage-selected", "Disk Manager with the snapshot partition 1-2 selected",
                           window);

            int record = 0;
            int picture = 0;
            // Works on the record the page has loaded, so it has to stay after the wait above. The
            // two sizes come back through the pointers.
            CDiskConfig::partitionSizes(page->record()->disks[0], &record, &picture);
            CDiskPartitionWidget dialog;
            // The dialog has no parent to take a style from, so it is given the window's sheet
            // directly.
            dialog.setStyleSheet(sheet);
            // The third value is the total the two parts share: 900 for records and 100 for
            // pictures would give 1000.
            dialog.setSizes(record, picture, record + picture);
            dialog.show();
            book.addWidget("storage-partition",
                           "Partition dialog for the first disk: record and picture sizes in MB", &dialog);
        }
        window->onReturnMainPanel();
    }
}
