// The live-view page: the stream rule, where channels open, PTZ and cruise commands, saved views,
// tours, talk, reboot and time sync, and what reaches the display.
#include "gui/app/ClientSettings.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/liveview/CAddViewProjectDlg.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/liveview/CDisplayWidget.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CRealPlayWidget.h"
#include "gui/liveview/CSystemState.h"
#include "gui/liveview/CVToolBtnPanel.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/widgets/CMessageBox.h"
#include "gui/widgets/FancyMessageBox.h"
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/liveview/RecordingCalls.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

void setAutoStream(bool on)
{
    QSettings settings(userSettingsPath(QStringLiteral("admin")), QSettings::IniFormat);
    settings.setValue(QStringLiteral("Monitor/AutoStream"), on);
    settings.sync();
}

QString toastText()
{
    FancyMessageBox* toast = FancyMessageBox::instanceIfCreated();
    return toast ? toast->text() : QString();
}

void clearToast()
{
    FancyMessageBox::instance()->setText(QStringLiteral("-"));
}

// Answers the next question box with the button of that text; notes the box's text.
void answerNextBox(const QString& button, QString* seen)
{
    CMessageBox::setAnswerHook([button, seen](CMessageBox* box) {
        CMessageBox::setAnswerHook(nullptr);
        *seen = box->textLabel()->text();
        for (QAbstractButton* b : box->textButtons())
            if (b->text() == button)
                b->click();
    });
}

Pelko_ViewProjectInfo viewOf(int split, const QList<QList<int>>& entries)
{
    Pelko_ViewProjectInfo view;
    std::memset(&view, 0, sizeof view);
    view.WindowMode = split;
    for (const QList<int>& e : entries) {
        Pelko_ProjectWndInfo& w = view.WndInfo[e[0]];
        w.isValid = 1;
        w.DeviceID = e[1];
        w.Channel = e[2];
        w.Stream = e[3];
    }
    return view;
}

} // namespace

class TestLivePage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        lvtest::quietOffscreenNotes();
        // The stream rule reads the logged-in user's own settings file.
        QCOMPARE(CGlobalLogic::instance()->userLogin(QStringLiteral("admin"), QStringLiteral("liveview-7"), 0,
                                                     nullptr),
                 1);
    }
    void cleanup()
    {
        setAutoStream(false);
        CMessageBox::setAnswerHook(nullptr);
    }

    void pageOwnsItsSixtyFourWindows()
    {
        lvtest::RecordingCalls calls;
        std::unique_ptr<QWidget> page(CRealPlayWidget::createPage(3));
        auto* live = qobject_cast<CRealPlayWidget*>(page.get());
        QVERIFY(live);
        QCOMPARE(live->firstWindow(), 64);
        QCOMPARE(calls.calls("createPlayWindow"),
                 QStringList({"createPlayWindow 64 0", "createPlayWindow 65 0", "createPlayWindow 66 0",
                              "createPlayWindow 67 0"}));
        QCOMPARE(live->getWindowMode(), 4);
        QCOMPARE(live->toolBar()->objectName(), QStringLiteral("VToolBtnPanel"));
        QVERIFY(!CRealPlayWidget::createPage(1));
        QVERIFY(!CRealPlayWidget::createPage(6));

        // The tool bar's split buttons reach the grid.
        calls.log.clear();
        QTest::mouseClick(live->toolBar()->splitButton(9), Qt::LeftButton);
        QCOMPARE(live->getWindowMode(), 9);
        QCOMPARE(calls.calls("createPlayWindow").size(), 5);

        // Shown, the page renders its 64 windows; hidden, it stops rendering them.
        calls.log.clear();
        live->show();
        QVERIFY(QTest::qWaitForWindowExposed(live));
        QCOMPARE(calls.calls("setPlayRenderStatus").last(), QStringLiteral("setPlayRenderStatus 64 128 1"));
        live->hide();
        QCOMPARE(calls.calls("setPlayRenderStatus").last(), QStringLiteral("setPlayRenderStatus 64 128 0"));
        QCOMPARE(live->currentWindow(), 64);
    }

    void pageFactoryMakesTheFourPages()
    {
        lvtest::RecordingCalls calls;
        CRealPlayWidget::registerPages();
        CFuncWidgetManager* manager = CFuncWidgetManager::instance();
        for (int id : {2, 3, 4, 5}) {
            auto* page = qobject_cast<CRealPlayWidget*>(manager->getWidget(id));
            QVERIFY(page);
            QCOMPARE(page->firstWindow(), (id - 2) * 64);
            QVERIFY(!page->property("unbuiltPage").toBool());
        }
        CFuncWidgetManager::releaseInstance();
        CFuncWidgetManager::clearPageCreators();
    }

    void streamRule_data()
    {
        QTest::addColumn<bool>("autoStream");
        QTest::addColumn<int>("split");
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("source");
        QTest::addColumn<int>("opened");
        QTest::newRow("off keeps main") << false << 16 << 0 << 0 << 0 << 0;
        QTest::newRow("off keeps sub") << false << 4 << 0 << 1 << 0 << 1;
        QTest::newRow("on, 1 window: main") << true << 1 << 0 << 1 << 0 << 0;
        QTest::newRow("on, 4 windows: main") << true << 4 << 2 << 1 << 0 << 0;
        QTest::newRow("on, 9 windows: sub") << true << 9 << 0 << 0 << 0 << 1;
        QTest::newRow("on, 16 windows: sub") << true << 16 << 3 << 0 << 0 << 1;
        QTest::newRow("on, 6 windows, large cell: main") << true << 6 << 0 << 1 << 0 << 0;
        QTest::newRow("on, 6 windows, small cell: sub") << true << 6 << 2 << 0 << 0 << 1;
        QTest::newRow("on, 8 windows, large cell: main") << true << 8 << 0 << 1 << 0 << 0;
        QTest::newRow("on, 8 windows, small cell: sub") << true << 8 << 5 << 0 << 0 << 1;
        QTest::newRow("on, menu keeps main") << true << 16 << 0 << 0 << 1 << 0;
        QTest::newRow("on, menu keeps sub") << true << 4 << 0 << 1 << 1 << 1;
    }
    void streamRule()
    {
        QFETCH(bool, autoStream);
        QFETCH(int, split);
        QFETCH(int, cell);
        QFETCH(int, asked);
        QFETCH(int, source);
        QFETCH(int, opened);
        lvtest::RecordingCalls calls;
        CRealPlayWidget page(nullptr, 64);
        page.setWindowMode(split);
        page.onActiveWnd(cell);
        setAutoStream(autoStream);
        calls.log.clear();
        page.onRealPlay(7, 2, asked, source);
        QCOMPARE(calls.log,
                 QStringList({"stopPreview 7 2",
                              QStringLiteral("startPreview 7 2 %1 %2").arg(64 + cell).arg(opened)}));
    }

    void consecutiveOpensFillConsecutiveCells()
    {
        lvtest::RecordingCalls calls;
        CRealPlayWidget page(nullptr, 0);
        page.onRealPlay(3, 0, 0, 0);
        page.onRealPlay(3, 1, 0, 0);
        QCOMPARE(calls.calls("startPreview"), QStringList({"startPreview 3 0 0 0", "startPreview 3 1 1 0"}));
        QCOMPARE(page.currentWindow(), 2);

        // The operator's own choice of stream and a failed open leave the active cell.
        page.onRealPlay(3, 2, 1, 1);
        calls.startPreviewResult = 0;
        page.onRealPlay(3, 3, 0, 0);
        QCOMPARE(calls.calls("startPreview").mid(2),
                 QStringList({"startPreview 3 2 2 1", "startPreview 3 3 2 0"}));
        QCOMPARE(page.currentWindow(), 2);
    }

    void treeDoubleClicksAndViewsReachThePage()
    {
        lvtest::RecordingCalls calls;
        QStandardItemModel* tree = CModelManager::instance()->getModel(MODEL_DEVICE_TREE);
        auto* group = new QStandardItem(QStringLiteral("Site"));
        group->setData(0, ModelRole::NodeKind);
        group->setData(0, ModelRole::Id);
        auto* device = new QStandardItem(QStringLiteral("Door"));
        device->setData(1, ModelRole::NodeKind);
        device->setData(7, ModelRole::Id);
        device->setData(0, ModelRole::NoChannelRows);
        device->setData(1, ModelRole::Online);
        for (int c = 0; c < 2; ++c) {
            auto* channel = new QStandardItem(QStringLiteral("cam %1").arg(c + 1));
            channel->setData(2, ModelRole::NodeKind);
            channel->setData(c, ModelRole::Id);
            channel->setData(7, ModelRole::Online);
            channel->setData(0, ModelRole::Playing);
            device->appendRow(channel);
        }
        group->appendRow(device);
        tree->appendRow(group);

        CRealPlayWidget page(nullptr, 0);
        CDeviceTreeView* view = page.tree()->tree()->view();
        emit view->doubleClicked(device->child(0)->index());
        emit view->doubleClicked(device->child(1)->index());
        QCOMPARE(calls.calls("startPreview"), QStringList({"startPreview 7 0 0 0", "startPreview 7 1 1 0"}));

        // A view double-clicked in the list plays in this page.
        calls.views[31] = viewOf(4, {{1, 7, 1, 0}});
        auto* row = new QStandardItem(QStringLiteral("night shift"));
        row->setData(31, ModelRole::ViewIdOrProcessed);
        QStandardItemModel* views = CModelManager::instance()->getModel(MODEL_VIEW_LIST);
        views->appendRow(row);
        page.tree()->onViewRowDoubleClicked(row->index());
        QCOMPARE(calls.calls("startPreview").last(), QStringLiteral("startPreview 7 1 1 0"));
        QCOMPARE(calls.calls("stopPreviewByWnd").size(), 64);

        tree->removeRows(0, tree->rowCount());
        views->removeRows(0, views->rowCount());
    }

    void activeCellSelectsItsChannel()
    {
        lvtest::RecordingCalls calls;
        CRealPlayWidget page(nullptr, 64);
        QSignalSpy selected(&page, &CRealPlayWidget::emitSelectDeviceChannel);
        page.display()->onOpenVideo(66, 12 | 3 << 24);
        page.display()->grid()->slot_setActiveWnd(page.display()->grid()->wndAt(2));
        QCOMPARE(page.currentWindow(), 66);
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.at(0), QVariantList({QVariant::fromValue(12L), 3}));
        // An idle cell selects nothing.
        page.display()->grid()->slot_setActiveWnd(page.display()->grid()->wndAt(1));
        QCOMPARE(page.currentWindow(), 65);
        QCOMPARE(selected.size(), 1);

        // Window numbers outside the page fall back to its first window.
        page.onStopVideo(3);
        QCOMPARE(calls.calls("stopPreviewByWnd"), QStringList({"stopPreviewByWnd 64"}));
        page.onStopVideo(127);
        QCOMPARE(calls.calls("stopPreviewByWnd").last(), QStringLiteral("stopPreviewByWnd 127"));
    }

    void ptzCommands_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("sent");
        QTest::newRow("down-left pressed") << 5 << 1 << "sendPTZCommand 64 5 5 0";
        QTest::newRow("down-left released") << 5 << 0 << "sendPTZCommand 64 5 5 1";
        QTest::newRow("iris close pressed") << 13 << 1 << "sendPTZCommand 64 13 5 0";
        QTest::newRow("go to preset") << 14 << 3 << "sendPTZCommand 64 19 5 3";
        QTest::newRow("set preset") << 15 << 4 << "sendPTZCommand 64 17 5 4";
        QTest::newRow("delete preset") << 16 << 4 << "sendPTZCommand 64 18 5 4";
        QTest::newRow("start cruise") << 17 << 2 << "sendPTZCommand 64 28 5 2";
        QTest::newRow("stop cruise") << 18 << 2 << "sendPTZCommand 64 29 5 2";
        QTest::newRow("add to cruise") << 19 << 7 << "sendPTZCommand 64 26 5 7";
        QTest::newRow("remove from cruise") << 20 << 7 << "sendPTZCommand 64 27 5 7";
        QTest::newRow("delete cruise") << 21 << 1 << "sendPTZCommand 64 30 5 1";
        QTest::newRow("scan on") << 23 << 1 << "sendPTZCommand 64 24 5 1";
        QTest::newRow("scan off") << 23 << 0 << "sendPTZCommand 64 25 5 0";
        QTest::newRow("22 is no command") << 22 << 1 << "";
        QTest::newRow("above 24 is no command") << 25 << 1 << "";
        QTest::newRow("negative is no command") << -1 << 1 << "";
    }
    void ptzCommands()
    {
        QFETCH(int, code);
        QFETCH(int, value);
        QFETCH(QString, sent);
        lvtest::RecordingCalls calls;
        CRealPlayWidget page(nullptr, 64);
        page.onActiveWnd(0);
        emit page.display()->ptzControl(code, value);
        QCOMPARE(calls.calls("sendPTZCommand"), sent.isEmpty() ? QStringList() : QStringList({sent}));
    }

    void ptzSpeedAndCruise()
    {
        lvtest::RecordingCalls calls;
        CRealPlayWidget page(nullptr, 0);
        page.onActiveWnd(3);
        page.onPTZControl(24, 7);
        QVERIFY(calls.calls("sendPTZCommand").isEmpty());
        QCOMPARE(page.ptzSpeed(), 7);
        page.onPTZControl(0, 1);
        emit page.display()->cruiseControl(19, 2, 3, 10);
        QCOMPARE(calls.calls("sendPTZCommand"),
                 QStringList({"sendPTZCommand 3 0 7 0",
                              QStringLiteral("sendPTZCommand 3 26 7 %1").arg(10 << 16 | 3 << 8 | 2)}));
    }

    void savedViewOpensInThisPage()
    {
        lvtest::RecordingCalls calls;
        calls.views[7] = viewOf(9, {{0, 3, 1, 1}, {5, 4, 0, 0}});
        CRealPlayWidget page(nullptr, 64);
        calls.log.clear();
        page.onPlayView(7);
        QStringList expected;
        for (int w = 64; w < 128; ++w)
            expected << QStringLiteral("stopPreviewByWnd %1").arg(w);
        QCOMPARE(calls.calls("stopPreviewByWnd"), expected);
        QCOMPARE(page.getWindowMode(), 9);
        QStringList opened = calls.calls("startPreview");
        QCOMPARE(opened, QStringList({"startPreview 3 1 64 1", "startPreview 4 0 69 0"}));
        // Each channel is closed wherever it played before it opens here.
        QCOMPARE(calls.calls("stopPreview"), QStringList({"stopPreview 3 1", "stopPreview 4 0"}));
        QVERIFY(calls.log.indexOf("stopPreview 3 1") < calls.log.indexOf("startPreview 3 1 64 1"));

        clearToast();
        calls.log.clear();
        page.onPlayView(8);
        QCOMPARE(toastText(), QStringLiteral("Read view info error"));
        QVERIFY(calls.log.isEmpty());
    }

    void savingAView_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("toast");
        QTest::newRow("saved") << 4 << "View is added success";
        QTest::newRow("no video") << -23 << "Edd view error,no video";
        QTest::newRow("name taken") << -33 << "Edd view error,name is exist";
        QTest::newRow("other failure says nothing") << -1 << "-";
    }
    void savingAView()
    {
        QFETCH(int, result);
        QFETCH(QString, toast);
        lvtest::RecordingCalls calls;
        calls.createViewResult = result;
        CRealPlayWidget page(nullptr, 128);
        page.setWindowMode(16);
        clearToast();
        page.onViewSaved(QStringLiteral("Gate"));
        QCOMPARE(calls.calls("createViewProject"), QStringList({"createViewProject Gate 128 16"}));
        QCOMPARE(toastText(), toast);
    }

    // The tool bar's save-view button asks for the name in the dialog and saves the page's
    // windows under it; the page's bottom row carries the system strip.
    void theSaveViewButtonAsksForTheName()
    {
        lvtest::RecordingCalls calls;
        calls.createViewResult = 4;
        CRealPlayWidget page(nullptr, 64);
        page.setWindowMode(9);
        QVERIFY(page.findChild<CSystemState*>());
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CAddViewProjectDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            title = dialog->windowTitle();
            dialog->nameEdit()->setText(QStringLiteral("Lobby"));
            dialog->saveButton()->click();
        });
        page.onTriggerFunction(1);
        QCOMPARE(title, QStringLiteral("Add View"));
        QCOMPARE(calls.calls("createViewProject"), QStringList({"createViewProject Lobby 64 9"}));
    }

    void tourMovesBetweenPages()
    {
        lvtest::RecordingCalls calls;
        CGlobalLogic* logic = CGlobalLogic::instance();
        CRealPlayWidget first(nullptr, 0);
        CRealPlayWidget second(nullptr, 64);
        QSignalSpy firstStatus(&first, &CRealPlayWidget::emitUpdateTourStatus);
        QSignalSpy secondStatus(&second, &CRealPlayWidget::emitUpdateTourStatus);

        clearToast();
        first.onTriggerFunction(2);
        QCOMPARE(toastText(), QStringLiteral("No tour projects"));
        QCOMPARE(firstStatus.size(), 1);
        QCOMPARE(firstStatus.at(0).at(0).toBool(), false);
        QVERIFY(calls.calls("startTour").isEmpty());

        calls.tourProjects = 2;
        QTest::mouseClick(first.toolBar()->tourButton(), Qt::LeftButton);
        QCOMPARE(calls.calls("startTour"), QStringList({"startTour 0"}));
        QCOMPARE(logic->m_tourPage.load(), static_cast<QObject*>(&first));
        QCOMPARE(firstStatus.last().at(0).toBool(), true);
        emit logic->tourChangeWindowMode(9);
        QCOMPARE(first.getWindowMode(), 9);

        // The tour button of another page stops the running tour.
        second.onTriggerFunction(2);
        QCOMPARE(calls.calls("stopTour").size(), 1);
        QCOMPARE(logic->m_tourPage.load(), nullptr);
        QCOMPARE(secondStatus.last().at(0).toBool(), false);
        emit logic->tourChangeWindowMode(16);
        QCOMPARE(first.getWindowMode(), 9);

        second.onTriggerFunction(2);
        QCOMPARE(calls.calls("startTour").last(), QStringLiteral("startTour 64"));
        QCOMPARE(logic->m_tourPage.load(), static_cast<QObject*>(&second));
        emit logic->tourChangeWindowMode(1);
        QCOMPARE(second.getWindowMode(), 1);
        QCOMPARE(first.getWindowMode(), 9);
        calls.touring = 0;
    }

    void pageThatGoesLeavesNoTourPage()
    {
        lvtest::RecordingCalls calls;
        calls.tourProjects = 1;
        CGlobalLogic* logic = CGlobalLogic::instance();
        {
            CRealPlayWidget page(nullptr, 192);
            page.onTriggerFunction(2);
            QCOMPARE(logic->m_tourPage.load(), static_cast<QObject*>(&page));
        }
        QCOMPARE(logic->m_tourPage.load(), nullptr);
    }

    void talkIsOneDeviceAtATime()
    {
        lvtest::RecordingCalls calls;
        CGlobalData* data = CGlobalData::instance();
        for (int id : {41, 42}) {
            sDeviceState state;
            state.deviceID = id;
            data->addDeviceState(state);
        }
        CRealPlayWidget page(nullptr, 0);
        calls.log.clear();
        page.onTalk(41);
        page.onTalk(42);
        QCOMPARE(data->getTalkDeviceID(), 42L);
        QVERIFY(!data->findDeviceState(41)->talking);
        QVERIFY(data->findDeviceState(42)->talking);
        page.onTalk(42);
        QCOMPARE(data->getTalkDeviceID(), -1L);
        QVERIFY(!data->findDeviceState(42)->talking);
        // A device without an entry does not start.
        page.onTalk(43);
        QCOMPARE(calls.log, QStringList({"startTalk 41", "stopTalk 41", "startTalk 42", "stopTalk 42"}));
        data->removeDeviceState(41);
        data->removeDeviceState(42);
    }

    void rebootAsksAndNeedsTheRight()
    {
        lvtest::RecordingCalls calls;
        calls.devices[5] = "Gate <b>A</b>";
        CRealPlayWidget page(nullptr, 0);
        calls.log.clear();
        // No record: nothing at all.
        page.onRebootDevice(6);
        QVERIFY(calls.log.isEmpty());

        QString asked;
        answerNextBox("No", &asked);
        page.onRebootDevice(5);
        QVERIFY(asked.contains(QStringLiteral("Are you sure to restart device:Gate &lt;b&gt;A&lt;/b&gt; ?")));
        QVERIFY(calls.calls("rebootDevice").isEmpty());

        answerNextBox("Yes", &asked);
        page.onRebootDevice(5);
        QCOMPARE(calls.calls("rebootDevice"), QStringList({"rebootDevice 5"}));

        calls.rebootResult = -11;
        clearToast();
        answerNextBox("Yes", &asked);
        page.onRebootDevice(5);
        QCOMPARE(toastText(), CGlobalLogic::errorString(-11));

        // Without the configuration right: refused, and no question asked.
        calls.rights.remove(Pelko_UserRight_DeviceConfig);
        calls.log.clear();
        asked.clear();
        answerNextBox("Yes", &asked);
        clearToast();
        page.onRebootDevice(5);
        QVERIFY(asked.isEmpty());
        QCOMPARE(toastText(), QStringLiteral("No Power!"));
        QVERIFY(calls.calls("rebootDevice").isEmpty());
        CMessageBox::setAnswerHook(nullptr);

        // The right lost while the question is open: still refused.
        calls.rights.insert(Pelko_UserRight_DeviceConfig);
        CMessageBox::setAnswerHook([&calls](CMessageBox* box) {
            CMessageBox::setAnswerHook(nullptr);
            calls.rights.remove(Pelko_UserRight_DeviceConfig);
            box->textButtons().first()->click();
        });
        page.onRebootDevice(5);
        QVERIFY(calls.calls("rebootDevice").isEmpty());
    }

    void timeSyncNeedsTheRight()
    {
        lvtest::RecordingCalls calls;
        calls.devices[1] = "A";
        calls.devices[2] = "B";
        CRealPlayWidget page(nullptr, 0);
        calls.log.clear();
        page.onSynDeviceTime(2);
        page.onSyncDeviceTimeByGroup(9);
        QCOMPARE(calls.log, QStringList({"sycDeviceTime 2", "sycDeviceTime 1", "sycDeviceTime 2"}));

        // An export this build does not support answers -25: its failure text is shown.
        calls.syncResult = -25;
        clearToast();
        page.onSynDeviceTime(2);
        QCOMPARE(toastText(), CGlobalLogic::errorString(-25));
        QVERIFY(!toastText().isEmpty());

        calls.rights.remove(Pelko_UserRight_DeviceConfig);
        calls.log.clear();
        clearToast();
        page.onSynDeviceTime(2);
        QCOMPARE(toastText(), QStringLiteral("No Power!"));
        page.onSyncDeviceTimeByGroup(9);
        QVERIFY(calls.log.isEmpty());
    }

    void recordStateReachesOnlyThisPage()
    {
        lvtest::RecordingCalls calls;
        CRealPlayWidget first(nullptr, 0);
        CRealPlayWidget second(nullptr, 64);
        CGlobalLogic* logic = CGlobalLogic::instance();
        // The facade's signal, as its event code emits it.
        emit logic->updateRecordStatus(3, 0, 66, true);
        auto recordOf = [](CRealPlayWidget& page, int cell) {
            auto* w = qobject_cast<CMonitorWidget*>(
                page.display()->grid()->widgetByWnd(page.display()->grid()->wndAt(cell)));
            return w->recordButton()->isChecked();
        };
        QVERIFY(recordOf(second, 2));
        for (int cell = 0; cell < 4; ++cell)
            QVERIFY(!recordOf(first, cell));
        emit logic->updateRecordStatus(3, 0, 66, false);
        QVERIFY(!recordOf(second, 2));
    }

    void deviceWideOpens()
    {
        lvtest::RecordingCalls calls;
        CRealPlayWidget page(nullptr, 64);
        page.setWindowMode(16);
        page.onActiveWnd(3);
        calls.log.clear();
        page.onPlayDevice(9, 1);
        page.onStopDevice(9);
        page.onStopRealPlay(9, 2);
        page.onRemoveGroup(4);
        page.onChangeFishMode(66, 2);
        QCOMPARE(calls.log, QStringList({"stopDevice 9", "playDevice 9 67 64 1 16", "stopDevice 9",
                                         "stopPreview 9 2", "removeGroup 4", "setFishEyeMode 66 2"}));
    }
};

LIVEVIEW_TEST(TestLivePage);
#include "test_live_page.moc"
