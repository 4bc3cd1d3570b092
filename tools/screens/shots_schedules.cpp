// Pictures of the record and snapshot schedule pages of the device configuration window, bound
// to channel 1 of the demo world's "Lobby NVR", which records and snaps all day every day.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/system/CRecordConfig.h"
#include "gui/remoteconfig/system/CSnapConfig.h"
#include "gui/remoteconfig/system/CWeekSchedule.h"
#include "tests/support/ConfigPageHarness.h"
#include "tools/screens/ConfigWindowShots.h"
#include "tools/screens/ScreenBook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QTimeEdit>
#include <cstdlib>

PELKO_SCREENS(schedules)
{
    // The shots object comes first because it supplies the login, the recorder and the window that
    // everything below works with.
    ConfigWindowShots shots(book, QStringLiteral("schedules"), QSize(1200, 640));
    if (!shots.loggedIn())
        return;
    const long lobby = shots.device();
    CDeviceConfigWidget* window = shots.window();
    if (window) {
        confighost::ConfigPageHarness host;
        // One binding to channel 0 serves both pages. It has to come before showFunction, which
        // opens a page for the channel bound at that time.
        host.bind(lobby, 0, 5000);
        if (auto* page = qobject_cast<CRecordConfig*>(host.showFunction(27))) {
            confighost::ConfigPageHarness::waitLoaded(page, 5000);
            book.addWidget("schedules-record-alldays",
                           "Record Config for channel 1 of Lobby NVR: Auto, files of 60 minutes, 5 seconds "
                           "pre-record, every day from 00:00 to the end of the day",
                           window);
            CWeekSchedule* grid = page->schedule();
            // Index 2 is the Tuesday named in the caption. The day is picked before the times are
            // set, so the edits land in that day's rows.
            grid->weekBox()->setCurrentIndex(2);
            // Row 1 is the second period, since rows count from 0. It gets 08:00 to 18:00 with the
            // Detect flag, and the first period stays as the device sent it. Nothing here saves
            // the page, so the recorder keeps its own schedule.
            grid->beginTimes()[1]->setTime(QTime(8, 0));
            grid->endTimes()[1]->setTime(QTime(18, 0));
            grid->flagBox(1, CWeekSchedule::Detect)->setChecked(true);
            // A real click runs the slots a user's click would, which setChecked alone would not
            // do for those tied to clicked(). It comes after the edits, so the picture shows the
            // edited Tuesday in its disabled state.
            page->manualButton()->click();
            book.addWidget("schedules-record-manual",
                           "Record Config on Tuesday in Manual mode: the schedule, the week and the headers "
                           "are disabled",
                           window);
        }
        if (auto* page = qobject_cast<CSnapConfig*>(host.showFunction(28))) {
            confighost::ConfigPageHarness::waitLoaded(page, 5000);
            book.addWidget("schedules-snapshot",
                           "Snap Config for channel 1 of Lobby NVR: one pre-snap picture, Auto, every day",
                           window);
        }
        window->onReturnMainPanel();
    }
}
