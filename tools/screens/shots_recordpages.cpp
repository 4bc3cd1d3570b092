// Pictures of the record settings page (with record volumes), the backup page, the three tabs of
// the record plan page and its period dialog, on the demo world.
#include "gui/app/GlobalLogic.h"
#include "gui/playback/CBackupWidget.h"
#include "gui/playback/CRecordSettings.h"
#include "gui/playback/RecordVolumes.h"
#include "gui/playback/recordplan/CRecordPlanDeviceSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanPeriodWidget.h"
#include "gui/playback/recordplan/CRecordPlanTimeSetWidget.h"
#include "gui/playback/recordplan/CRecordPlanWidget.h"
#include "gui/widgets/Choosers.h"
#include "tools/screens/ScreenBook.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdlib>
#include <cstring>
#include <functional>

// Logs in to the demo world as administrator, then builds the record settings, backup and record
// plan pages one after another and hands each to the book for its pictures. Made-up record volumes
// are installed before the first page and stay until the last one is gone, so the volume sizes do
// not depend on the machine. The plan page also needs a logged-in demo recorder, which is added
// just before it. Each page lives in its own block, so the widgets are destroyed before the logic
// is released.
PELKO_SCREENS(recordpages)
{
    const QString sheet = ScreenBook::useProgramSkin();
    // Set before the first CGlobalLogic::instance() call, so the variable is in place while the
    // logic comes up; the final 1 overwrites a value inherited from the shell.
    setenv("PELKO_WORLD", PELKO_DEMO_WORLD, 1);
    CGlobalLogic* logic = CGlobalLogic::instance();
    // Only 1 counts as success. On failure an empty image is filed under a telling name, so the
    // book shows why the other pictures are absent.
    if (logic->userLogin(QStringLiteral("admin"), QStringLiteral("plume"), 0, nullptr) != 1) {
        book.addImage("recordpages-login-failed", "The administrator's login failed", QImage());
        CGlobalLogic::releaseInstance();
        return;
    }
    // Three record volumes of known sizes instead of this machine's mounts.
    QTemporaryDir volumes;
    QStringList mounts;
    for (const char* name : {"disk1", "disk2", "disk3"}) {
        QDir().mkpath(volumes.path() + "/" + name);
        mounts << volumes.path() + "/" + name + "/";
    }
    // Free space is 120 GiB plus one GiB per character of the path, so a 30-character path reports
    // 150 GiB free of 500; the three paths are equally long and report the same figure.
    recordvolumes::setSources([mounts] { return mounts; },
                              [](const QString& path, VolumeBytes* out) {
                                  out->total = quint64(500) << 30;
                                  out->free =
                                      (quint64(120) << 30) + quint64(path.size()) * (quint64(1) << 30);
                                  return true;
                              });
    {
        CRecordSettings page;
        page.setStyleSheet(sheet);
        page.resize(1000, 640);
        page.show();
        book.addWidget("recordsettings", "Record settings page: three record volumes, window list on All",
                       &page);
    }
    {
        CBackupWidget page;
        page.setStyleSheet(sheet);
        page.resize(1000, 520);
        page.show();
        book.addWindow("backup", "Backup page: database backup and recovery, h264 to AVI conversion", &page);

        // The user chose a recording deep in the folders and a folder for the AVI file through
        // the Browse buttons of the conversion: the paths show from their start, whole in their tips.
        kit::setChooserHook([](const kit::ChooserRequest& request) {
            return request.kind == kit::ChooserRequest::OpenFile
                       ? QStringLiteral("/srv/recordings/site-north/loading-dock/2026-12-16/"
                                        "LoadingDock-CAM02-20261216-171000.h264")
                       : QStringLiteral("/srv/exports/site-north/for-the-insurance-claim");
        });
        QList<QToolButton*> browse;
        for (QToolButton* button : page.findChildren<QToolButton*>()) {
            if (button->text() == QLatin1String("Browse"))
                browse << button;
        }
        // The first two Browse buttons are passed over; the clicks go to the third and later ones,
        // and the hook supplies the paths instead of a dialog.
        for (int i = 2; i < browse.size(); ++i)
            browse.at(i)->click();
        kit::setChooserHook({});
        book.addWindow("backup-conversion-paths",
                       "Backup page after choosing a long recording path and an AVI folder: each path from "
                       "its start",
                       &page);
    }
    const long device = ScreenBook::demoRecorder(QStringLiteral("Records"));
    ScreenBook::settleUntil(
        [&] {
            Pelko_DeviceInfo d;
            initDeviceInfo(&d);
            return logic->getDeviceInfo(device, &d) == 1 && d.LoginHandle > 0;
        },
        10000);
    {
        CRecordPlanWidget page;
        page.setStyleSheet(sheet);
        page.resize(1200, 720);
        page.show();
        CRecordPlanDeviceSetWidget* devices = page.deviceSetWidget();
        // The add call takes no row, so the row chosen just before it decides which plan channel
        // gets the camera: row 0 gets channel 0, row 1 gets channel 1.
        devices->onSetCurrentTableRow(0);
        devices->onAddDeviceToRecordPlan(device, 0, QStringLiteral("CAM1"));
        devices->onSetCurrentTableRow(1);
        devices->onAddDeviceToRecordPlan(device, 1, QStringLiteral("CAM2"));
        book.addWidget("recordplan-devices", "Record plan page, Device Set: two plan channels bound to Lobby",
                       &page);
        page.tabs()->setCurrentIndex(1);
        book.addWidget("recordplan-disks", "Record plan page, Disk Set: the record volumes with their sizes",
                       &page);
        page.tabs()->setCurrentIndex(2);
        CRecordPlanTimeSetWidget* times = page.timeSetWidget();
        RecordPlanTimeInfo plan;
        std::memset(&plan, 0, sizeof plan);
        for (int d = 0; d < 7; ++d) {
            plan.Days[d].Periods[0] = {4, 0, 86399};
            // Times are seconds of the day. The end moves half an hour later per day: 43200
            // (12:00) for day 0, 45000 (12:30) for day 1, 54000 (15:00) for day 6, so the seven
            // bars differ.
            plan.Days[d].Periods[1] = {2, 8 * 3600, 12 * 3600 + 1800 * d};
            plan.Days[d].Periods[2] = {1, 18 * 3600, 22 * 3600};
        }
        for (CRecordPlanTimWeekDayWidget* bar : times->dayWidgets())
            bar->setPlan(&plan);
        book.addWidget("recordplan-times",
                       "Record plan page, Time Set: a week of Normal, Motion and Alarm periods", &page);

        CRecordPlanPeriodWidget dialog(&plan, 1);
        dialog.setStyleSheet(sheet);
        dialog.show();
        book.addWidget("recordplan-period", "Record plan period dialog for Monday", &dialog);
    }
    // Empty functions drop the made-up sources, whose folders disappear when the temporary
    // directory goes out of scope at the end.
    recordvolumes::setSources({}, {});
    CGlobalLogic::releaseInstance();
}
