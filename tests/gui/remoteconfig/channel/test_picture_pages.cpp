// The channel picture pages on the real library, logged in on the device configuration world:
// Camera Param on the IP camera. Crafted records are fed through the facade's seam into the page's
// own buffer where the world's camera has no such values.
#include "gui/app/FuncWidgetManager.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/channel/CCameraParamConfig.h"
#include "platform/configrecords/CameraOverlay.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <vector>

using namespace rctest;
using configrecords::CAMERA_PARAM_INFO;

namespace {

constexpr int kWait = 10000;
constexpr int kCameraInWorld = 1;
constexpr int kCameraParamCode = 20;

bool bindAndWait(CDeviceConfigWidget* w, long device, int channel)
{
    QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
    emit w->bindDeviceChannel(device, channel);
    return pagetest::waitUntil(
        [&] {
            for (const QVariantList& args : abilities)
                if (args.at(0).toInt() == 0 && args.at(1).toLongLong() == device &&
                    args.at(2).toInt() == channel)
                    return true;
            return false;
        },
        kWait);
}

bool openAndWait(CDeviceConfigWidget* w, int code)
{
    w->onReturnMainPanel();
    auto* page = qobject_cast<CConfigPageBase*>(w->page(code));
    QSignalSpy updates(w, &CDeviceConfigWidget::updateConfig);
    w->onFunctionSelected(code);
    const int type = page->configType();
    return pagetest::waitUntil(
        [&] {
            for (const QVariantList& args : updates)
                if (args.at(0).toInt() == type)
                    return page->isEnabled();
            return false;
        },
        kWait);
}

// Clicks the button and waits for the save's result; the result, 0 when none came.
int clickAndWait(CDeviceConfigWidget* w, QToolButton* button, int type)
{
    QSignalSpy saved(w, &CDeviceConfigWidget::notifySaveConfigResult);
    button->click();
    pagetest::waitUntil(
        [&] {
            for (const QVariantList& args : saved)
                if (args.at(0).toInt() == type)
                    return true;
            return false;
        },
        kWait);
    for (const QVariantList& args : saved)
        if (args.at(0).toInt() == type)
            return args.at(1).toInt();
    return 0;
}

template <typename T> T* named(QWidget* page, const char* name)
{
    return page->findChild<T*>(QString::fromLatin1(name));
}

QToolButton* formButton(QWidget* page, const char* name)
{
    for (QToolButton* b : page->findChildren<QToolButton*>())
        if (b->property("formName").toString() == QLatin1String(name))
            return b;
    return nullptr;
}

QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

class TestCameraParam : public QObject
{
    Q_OBJECT

    CCameraParamConfig* page() { return qobject_cast<CCameraParamConfig*>(window()->page(kCameraParamCode)); }
    CAMERA_PARAM_INFO& record() { return *reinterpret_cast<CAMERA_PARAM_INFO*>(page()->configBuffer()); }
    QComboBox* combo(const char* name) { return named<QComboBox>(page(), name); }
    QLineEdit* edit(const char* name) { return named<QLineEdit>(page(), name); }
    // Feeds the page's own buffer, as changed, as the camera's answer.
    void answer() { feedRead(pagetest::device("Camera"), 0, 43, page()->configBuffer(), 23288, 1); }
    std::vector<uint8_t> stored()
    {
        return devsim::World::instance().configRecord(kCameraInWorld, SENDRA_CMD_CAMERA_PARAM, 0);
    }
    int writes() { return devsim::World::instance().stats(kCameraInWorld).configWrites; }
    CAMERA_PARAM_INFO storedRecord()
    {
        CAMERA_PARAM_INFO r{};
        const std::vector<uint8_t> bytes = stored();
        if (bytes.size() >= sizeof r)
            std::memcpy(&r, bytes.data(), sizeof r);
        return r;
    }

private slots:
    void initTestCase() { QVERIFY(bindAndWait(window(), pagetest::device("Camera"), 0)); }
    void init()
    {
        pagetest::reset();
        QVERIFY(openAndWait(window(), kCameraParamCode));
    }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void theCamerasRecordShowsSortedSpeedsClearFogAndFishEye()
    {
        QCOMPARE(items(combo("comboBoxExposureMode")),
                 (QStringList{"Auto", "HandOper_1/25", "HandOper_1/33", "HandOper_1/50", "HandOper_1/100",
                              "HandOper_1/1000"}));
        QCOMPARE(record().exposureSpeeds[0], 40000u);
        QCOMPARE(edit("lineEditExposureModeTimeLower")->text(), QString("0.100"));
        QCOMPARE(edit("lineEditExposureModeTimeUpper")->text(), QString("40.000"));
        QVERIFY(!edit("lineEditExposureModeTimeLower")->isHidden());
        QCOMPARE(combo("comboBoxSlowShutter")->currentText(), QString("Middle"));
        QVERIFY(!combo("comboBoxClearFog")->isHidden());
        // A wall mount with scene 3.
        QCOMPARE(items(combo("comboBoxFisheyeSecene")), QStringList{"ORIG"});
        QCOMPARE(combo("comboBoxFisheyeApp")->currentText(), QString("Wall"));
        QVERIFY(!combo("comboBoxFisheyeApp")->isEnabled());
        QCOMPARE(formButton(page(), "toolButtonOK")->objectName(), QString("CommonToolButton"));
    }

    void speedsAreSortedInTheRecordAndSavedSorted()
    {
        record().exposureSpeedCount = 3;
        const uint32_t speeds[] = {20000, 40000, 10000};
        std::memcpy(record().exposureSpeeds, speeds, sizeof speeds);
        record().exposureMode = 2;
        answer();
        QCOMPARE(items(combo("comboBoxExposureMode")),
                 (QStringList{"Auto", "HandOper_1/25", "HandOper_1/50", "HandOper_1/100"}));
        QCOMPARE(combo("comboBoxExposureMode")->currentText(), QString("HandOper_1/50"));
        // In a fixed-speed mode the time edits are hidden and not validated.
        QVERIFY(edit("lineEditExposureModeTimeLower")->isHidden());
        edit("lineEditExposureModeTimeUpper")->setText("90");
        QCOMPARE(clickAndWait(window(), formButton(page(), "toolButtonApply"), 43), 1);
        const std::vector<uint8_t> bytes = stored();
        uint32_t back[3];
        std::memcpy(back, bytes.data() + 22284, sizeof back);
        QCOMPARE(back[0], 40000u);
        QCOMPARE(back[1], 20000u);
        QCOMPARE(back[2], 10000u);
        QCOMPARE(storedRecord().exposureMode, 2);
        QCOMPARE(CCameraParamConfig::speedText(30000), QString("HandOper_1/33"));
    }

    void aZeroSpeedAndAnOversizedCountStayWithinTheTable()
    {
        record().exposureSpeedCount = 60;
        for (uint32_t& s : record().exposureSpeeds)
            s = 5000;
        record().exposureSpeeds[10] = 0;
        record().exposureMode = 0;
        record().clearFogEnable = 1;
        record().clearFogLevel = 3;
        answer();
        QCOMPARE(combo("comboBoxExposureMode")->count(), 1 + configrecords::kExposureSpeedRoom);
        QCOMPARE(combo("comboBoxExposureMode")->itemText(43), QString("HandOper_0"));
        QCOMPARE(combo("comboBoxExposureMode")->itemText(1), QString("HandOper_1/200"));
        // The fields behind the table were not sorted into it.
        QCOMPARE(record().clearFogEnable, uint8_t(1));
        QCOMPARE(record().clearFogLevel, 3);
    }

    void exposureTimesAreBoundedOnSave_data()
    {
        QTest::addColumn<QString>("lower");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("minUs");
        QTest::addColumn<int>("maxUs");
        QTest::newRow("both limits") << "0.1"
                                     << "80" << true << 100 << 80000;
        QTest::newRow("too short") << "0.099"
                                   << "40" << false << 0 << 0;
        QTest::newRow("too long") << "1"
                                  << "80.001" << false << 0 << 0;
    }
    void exposureTimesAreBoundedOnSave()
    {
        QFETCH(QString, lower);
        QFETCH(QString, upper);
        QFETCH(bool, accepted);
        combo("comboBoxExposureMode")->setCurrentIndex(0);
        edit("lineEditExposureModeTimeUpper")->setText(upper);
        edit("lineEditExposureModeTimeLower")->setText(lower);
        const int before = writes();
        if (accepted) {
            QCOMPARE(clickAndWait(window(), formButton(page(), "toolButtonOK"), 43), 1);
            QCOMPARE(storedRecord().exposureMinUs, 100);
            QCOMPARE(storedRecord().exposureMaxUs, 80000);
            QVERIFY(window()->currentPage() != page());
            return;
        }
        formButton(page(), "toolButtonOK")->click();
        QCOMPARE(pagetest::toasts().last(),
                 QString("The exposure time must be more than 0.1 ms and less than 80 ms"));
        QCOMPARE(window()->currentPage(), static_cast<QWidget*>(page()));
        QCOMPARE(edit("lineEditExposureModeTimeLower")->text(), lower);
        QTest::qWait(0);
        QCOMPARE(writes(), before);
    }

    void aLowerTimeAboveTheUpperIsCopiedUp()
    {
        edit("lineEditExposureModeTimeUpper")->setText("10.000");
        edit("lineEditExposureModeTimeLower")->setText("12.5");
        QCOMPARE(edit("lineEditExposureModeTimeUpper")->text(), QString("12.5"));
    }

    void slowShutterIsSavedAsTwiceItsStep()
    {
        combo("comboBoxSlowShutter")->setCurrentIndex(3);
        QCOMPARE(clickAndWait(window(), formButton(page(), "toolButtonApply"), 43), 1);
        QCOMPARE(storedRecord().slowShutterLevel, 6);
    }

    void clearFogAndFishEyeOnlyWhereOffered()
    {
        record().clearFogAbility = 0;
        record().clearFogEnable = 1;
        record().clearFogLevel = 77;
        record().fishEyeMount = 1; // a table mount: no picture modes
        record().fishEyeScene = 5;
        answer();
        QVERIFY(combo("comboBoxClearFog")->isHidden());
        QVERIFY(edit("lineEditClearFogLevel")->isHidden());
        QCOMPARE(combo("comboBoxFisheyeSecene")->count(), 0);
        QCOMPARE(clickAndWait(window(), formButton(page(), "toolButtonApply"), 43), 1);
        const std::vector<uint8_t> bytes = stored();
        QCOMPARE(bytes.at(22456), uint8_t(1));
        int32_t level = 0;
        std::memcpy(&level, bytes.data() + 22460, 4);
        QCOMPARE(level, 77);
        // The loaded picture mode goes back, not 0.
        QCOMPARE(storedRecord().fishEyeScene, 5);
    }

    void anAnswerForAnotherChannelIsIgnoredAndNothingIsSavedForIt()
    {
        const QString before = combo("comboBoxSlowShutter")->currentText();
        record().slowShutterLevel = 0;
        feedRead(pagetest::device("Camera"), 1, 43, page()->configBuffer(), 23288, 1);
        QCOMPARE(combo("comboBoxSlowShutter")->currentText(), before);
        // After a show, before the answer, a save from outside sends nothing.
        page()->hide();
        page()->show();
        const int writesBefore = writes();
        page()->onSaveConfig();
        QCOMPARE(pagetest::toasts().last(), CConfigPageBase::notLoadedText());
        QVERIFY(pagetest::waitUntil([&] { return page()->isEnabled(); }, kWait));
        QCOMPARE(writes(), writesBefore);
    }
};

PAGE_TEST(TestCameraParam);
#include "test_picture_pages.moc"
