// The channel picture pages on the real library, logged in on the device configuration world:
// Camera Param on the IP camera, Overlay on the DVR, and the title and mask boxes, the title
// bitmap and the channel name dialog on their own. Crafted records are fed through the facade's seam into the
// page's own buffer where the world's camera has no such values.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/channel/CCameraParamConfig.h"
#include "gui/remoteconfig/channel/CChannelNameSet.h"
#include "gui/remoteconfig/channel/COutputModeConfig.h"
#include "gui/remoteconfig/channel/COverplayOSDWidget.h"
#include "platform/configrecords/CameraOverlay.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"
#include "tests/support/TypeText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QSlider>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <cstring>
#include <vector>

using namespace rctest;
using configrecords::CAMERA_PARAM_INFO;

namespace {

// Milliseconds. It bounds the waits for answers and pictures, which end early once their condition
// is met.
constexpr int kWait = 10000;
// The camera's number in the simulated world, used to look at its stored record and its write
// count. The GUI side uses the handle from pagetest::device("Camera").
constexpr int kCameraInWorld = 1;
// Number of the page in the window. The record the page loads and saves travels under another
// code, 43, so the two must not be mixed up in feedRead or clickAndWait.
constexpr int kCameraParamCode = 20;

// Clicks the button and waits for the save's result; the result, 0 when none came.
int clickAndWait(CDeviceConfigWidget* w, QToolButton* button, int type)
{
    // Connected before the click, so a result that arrives during the click itself is not missed.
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
    // Searches again by code and does not take the first entry, since the signal may also report
    // saves of other codes. After a timeout the loop finds nothing and the function falls through
    // to 0.
    for (const QVariantList& args : saved)
        if (args.at(0).toInt() == type)
            return args.at(1).toInt();
    return 0;
}

// Gives nullptr when no child of this type has the name. The callers use the result at once, so a
// name passed here must match an object name on the page.
template <typename T> T* named(QWidget* page, const char* name)
{
    return page->findChild<T*>(QString::fromLatin1(name));
}

// The buttons are told apart by their "formName" property, because the object name does not tell
// them apart: toolButtonOK carries the object name CommonToolButton.
QToolButton* formButton(QWidget* page, const char* name)
{
    for (QToolButton* b : page->findChildren<QToolButton*>())
        if (b->property("formName").toString() == QLatin1String(name))
            return b;
    return nullptr;
}

// Returns the entries in list order, so a comparison checks the sorting as well as the texts.
QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

// Most tests change record() in place, call answer() to make the page load it, click a button and
// then look at the simulated camera through stored() or storedRecord(). That way both directions,
// record to widgets and widgets to record, are checked against the device.
class TestCameraParam : public QObject
{
    Q_OBJECT

    CCameraParamConfig* page() { return qobject_cast<CCameraParamConfig*>(window()->page(kCameraParamCode)); }
    // A reference into the page's own buffer, not a copy. Writing to it does not change the
    // widgets until answer() feeds the buffer back as a read.
    CAMERA_PARAM_INFO& record() { return *reinterpret_cast<CAMERA_PARAM_INFO*>(page()->configBuffer()); }
    QComboBox* combo(const char* name) { return named<QComboBox>(page(), name); }
    QLineEdit* edit(const char* name) { return named<QLineEdit>(page(), name); }
    // Feeds the page's own buffer, as changed, as the camera's answer.
    void answer() { feedRead(pagetest::device("Camera"), 0, 43, page()->configBuffer(), 23288, 1); }
    // The raw bytes of the camera's record for channel 0, used where a test checks fixed offsets
    // and does not want to rely on the struct.
    std::vector<uint8_t> stored()
    {
        return devsim::World::instance().configRecord(kCameraInWorld, SENDRA_CMD_CAMERA_PARAM, 0);
    }
    // A running count of configuration writes. Tests compare it before and after a step to show
    // that nothing was sent.
    int writes() { return devsim::World::instance().stats(kCameraInWorld).configWrites; }
    // A record shorter than the struct is not copied at all, so the result is all zeros then and
    // there is no read past the end.
    CAMERA_PARAM_INFO storedRecord()
    {
        CAMERA_PARAM_INFO r{};
        const std::vector<uint8_t> bytes = stored();
        if (bytes.size() >= sizeof r)
            std::memcpy(&r, bytes.data(), sizeof r);
        return r;
    }

private slots:
    // The camera is bound once for the whole class, while init() opens the page before each test.
    // A test that feeds another channel's answer leaves this binding alone.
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
        // Entry 0 is the automatic mode and the speeds follow, longest first. The record holds
        // microseconds and the text shows the fraction of a second: 40000 gives 1/25 and 1000
        // gives 1/1000.
        QCOMPARE(items(combo("comboBoxExposureMode")),
                 (QStringList{"Auto", "HandOper_1/25", "HandOper_1/33", "HandOper_1/50", "HandOper_1/100",
                              "HandOper_1/1000"}));
        QCOMPARE(record().exposureSpeeds[0], 40000u);
        // The edits show milliseconds with three decimals, so a lower limit of 100 microseconds
        // reads 0.100.
        QCOMPARE(edit("lineEditExposureModeTimeLower")->text(), QString("0.100"));
        QCOMPARE(edit("lineEditExposureModeTimeUpper")->text(), QString("40.000"));
        QVERIFY(!edit("lineEditExposureModeTimeLower")->isHidden());
        QCOMPARE(combo("comboBoxSlowShutter")->currentText(), QString("Middle"));
        QVERIFY(!combo("comboBoxClearFog")->isHidden());
        // A wall mount with scene 3.
        QCOMPARE(items(combo("comboBoxFisheyeSecene")), QStringList{"ORIG"});
        QCOMPARE(combo("comboBoxFisheyeApp")->currentText(), QString("Wall"));
        // The mount is shown but cannot be chosen by the user.
        QVERIFY(!combo("comboBoxFisheyeApp")->isEnabled());
        QCOMPARE(formButton(page(), "toolButtonOK")->objectName(), QString("CommonToolButton"));
    }

    void speedsAreSortedInTheRecordAndSavedSorted()
    {
        // Three speeds out of order. With mode 2 they tell sorted from unsorted: after sorting,
        // the second speed is 20000, which is 1/50, while the second one as fed is 40000, which is
        // 1/25.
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
        // 90 ms is above the limit of 80, yet the save below succeeds, because the hidden edits
        // are not checked in a fixed-speed mode.
        edit("lineEditExposureModeTimeUpper")->setText("90");
        QCOMPARE(clickAndWait(window(), formButton(page(), "toolButtonApply"), 43), 1);
        const std::vector<uint8_t> bytes = stored();
        uint32_t back[3];
        // Reads the speed table at its fixed byte position in the stored record, so a shift in the
        // struct's layout would show here even if both sides used the same struct.
        std::memcpy(back, bytes.data() + 22284, sizeof back);
        QCOMPARE(back[0], 40000u);
        QCOMPARE(back[1], 20000u);
        QCOMPARE(back[2], 10000u);
        QCOMPARE(storedRecord().exposureMode, 2);
        // 1000000 / 30000 is 33.3, and the fraction is dropped.
        QCOMPARE(CCameraParamConfig::speedText(30000), QString("HandOper_1/33"));
    }

    void aZeroSpeedAndAnOversizedCountStayWithinTheTable()
    {
        // The table holds 43 speeds, so a count of 60 reaches 17 entries past its end. The page
        // has to cut the count before it lists or sorts.
        record().exposureSpeedCount = 60;
        for (uint32_t& s : record().exposureSpeeds)
            s = 5000;
        // A zero speed has no fraction, since it would divide by zero, and gets the plain text
        // HandOper_0. Being the smallest value, it is sorted to the end, entry 43 after Auto.
        record().exposureSpeeds[10] = 0;
        record().exposureMode = 0;
        // Small non-zero values right behind the table. A descending sort that ran past the end
        // would mix them with the 5000s, and the two checks at the end would notice.
        record().clearFogEnable = 1;
        record().clearFogLevel = 3;
        answer();
        // One entry for Auto plus the size of the table, whatever count the record claims.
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
        // Both limits are themselves accepted: 0.1 ms is stored as 100 and 80 ms as 80000
        // microseconds. The next rows miss them by one microsecond, 99 and 80001.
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
        // The times are checked in the automatic mode, which is entry 0. A fixed speed would hide
        // the edits and skip the check.
        combo("comboBoxExposureMode")->setCurrentIndex(0);
        // The upper time goes in first, because a lower time above the current upper one would be
        // copied into the upper edit.
        edit("lineEditExposureModeTimeUpper")->setText(upper);
        edit("lineEditExposureModeTimeLower")->setText(lower);
        const int before = writes();
        if (accepted) {
            QCOMPARE(clickAndWait(window(), formButton(page(), "toolButtonOK"), 43), 1);
            QCOMPARE(storedRecord().exposureMinUs, 100);
            QCOMPARE(storedRecord().exposureMaxUs, 80000);
            // OK leaves the page once the save has succeeded, unlike Apply.
            QVERIFY(window()->currentPage() != page());
            return;
        }
        // A refused OK shows the message, stays on the page and keeps the text as typed, so the
        // user can correct it.
        formButton(page(), "toolButtonOK")->click();
        QCOMPARE(pagetest::toasts().last(),
                 QString("The exposure time must be more than 0.1 ms and less than 80 ms"));
        QCOMPARE(window()->currentPage(), static_cast<QWidget*>(page()));
        QCOMPARE(edit("lineEditExposureModeTimeLower")->text(), lower);
        // Runs the pending events, so a write that was already queued would show in the count.
        QTest::qWait(0);
        QCOMPARE(writes(), before);
    }

    void aLowerTimeAboveTheUpperIsCopiedUp()
    {
        edit("lineEditExposureModeTimeUpper")->setText("10.000");
        // 12.5 is above the upper 10.000 and is copied there as typed, not rewritten to three
        // decimals.
        edit("lineEditExposureModeTimeLower")->setText("12.5");
        QCOMPARE(edit("lineEditExposureModeTimeUpper")->text(), QString("12.5"));
    }

    void slowShutterIsSavedAsTwiceItsStep()
    {
        // Entry 3 is stored as 3 * 2 = 6.
        combo("comboBoxSlowShutter")->setCurrentIndex(3);
        QCOMPARE(clickAndWait(window(), formButton(page(), "toolButtonApply"), 43), 1);
        QCOMPARE(storedRecord().slowShutterLevel, 6);
    }

    void clearFogAndFishEyeOnlyWhereOffered()
    {
        // Without the ability the clear-fog widgets are hidden, but the record still carries an
        // enable flag and a level. The values are chosen so that a save which wrote defaults would
        // be caught.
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
        // 22456 is the clear-fog enable flag, straight behind the speed table (22284 + 43 * 4),
        // and the level follows at 22460. Both must come back as they were loaded, although the
        // page shows neither.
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
        // Changes the value in the buffer before feeding it. If the page took the answer for
        // channel 1, the combo would move away from the text kept above.
        record().slowShutterLevel = 0;
        feedRead(pagetest::device("Camera"), 1, 43, page()->configBuffer(), 23288, 1);
        QCOMPARE(combo("comboBoxSlowShutter")->currentText(), before);
        // After a show, before the answer, a save from outside sends nothing.
        page()->hide();
        // Showing the page again starts a new read, and until its answer is in, the record counts
        // as not loaded.
        page()->show();
        const int writesBefore = writes();
        // Called directly, since the page is disabled at this point and its buttons would not
        // react.
        page()->onSaveConfig();
        QCOMPARE(pagetest::toasts().last(), CConfigPageBase::notLoadedText());
        // Lets the read finish before the writes are counted, so the count also covers anything
        // sent while the answer came in.
        QVERIFY(pagetest::waitUntil([&] { return page()->isEnabled(); }, kWait));
        QCOMPARE(writes(), writesBefore);
    }
};

PAGE_TEST(TestCameraParam);

namespace {

// Sends the event straight to the widget with a global position. The local one is worked out anew
// for each call, because the box moves under the pointer during a drag. On release no button is
// reported as held, as Qt does for real input.
void mouse(QWidget* w, QEvent::Type type, QPoint global)
{
    QMouseEvent event(type, QPointF(w->mapFromGlobal(global)), QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Whether an item under the parent, at any depth, reads the text.
bool holds(const QAbstractItemModel* model, const QModelIndex& parent, const QString& text)
{
    // Walks column 0 from the top and goes into each item's children, so the depth of the tree
    // does not matter. A part of the text is enough, since an item may show more than the name.
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        if (index.data().toString().contains(text) || holds(model, index, text))
            return true;
    }
    return false;
}

// Counts from the highest bit of the first byte: n = 0 tests 0x80 of byte 0, and n = 9 tests 0x40
// of byte 1.
bool bit(const QByteArray& bits, int n)
{
    return (uchar(bits.at(n / 8)) & (0x80u >> (n % 8))) != 0;
}

} // namespace

// These tests need no device and no configuration window. The boxes sit on a plain parent widget,
// and the bitmap and time text functions are called directly.
class TestOverlayBoxes : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void aTitleBoxIsDraggedOnlyWithinThePicture()
    {
        QWidget parent;
        parent.resize(600, 400);
        auto* box = new COverplayOSDWidget(&parent, 0);
        box->resize(200, 24);
        box->move(10, 20);
        // The picture starts at (10, 20) and measures 500 by 350. A box of 200 by 24 may then
        // stand from 10 to 310 across and from 20 to 346 down, which are the corners the two far
        // moves below reach.
        box->setBoundsAndText(10, 20, 500, 350, "CAM01");
        QCOMPARE(box->anchor(), QPoint(10, 20));
        const QPoint press(100, 100);
        mouse(box, QEvent::MouseButtonPress, press);
        QVERIFY(box->dragging());
        mouse(box, QEvent::MouseMove, press + QPoint(-500, -500));
        QCOMPARE(box->pos(), QPoint(10, 20));
        mouse(box, QEvent::MouseMove, press + QPoint(900, 900));
        QCOMPARE(box->pos(), QPoint(310, 346));
        // A second press during the drag does not restart it.
        mouse(box, QEvent::MouseButtonPress, QPoint(0, 0));
        // The distance is measured from the first press and added to the anchor, not to the box's
        // current place: (10, 20) + (30, 40) gives (40, 60). Had the second press at (0, 0)
        // counted, the box would land elsewhere.
        mouse(box, QEvent::MouseMove, press + QPoint(30, 40));
        QCOMPARE(box->pos(), QPoint(40, 60));
        QCOMPARE(box->size(), QSize(200, 24));
        mouse(box, QEvent::MouseButtonRelease, press + QPoint(30, 40));
        QVERIFY(!box->dragging());
        // The release makes the new place the anchor from which the next drag starts.
        QCOMPARE(box->anchor(), QPoint(40, 60));
    }

    void aBoxWiderThanThePictureKeepsToItsSmallestCornerUnlessPushedBeyond()
    {
        QWidget parent;
        parent.resize(800, 400);
        auto* box = new COverplayOSDWidget(&parent, 1);
        // The box is 100 wider than the picture, so the largest allowed x, -90, lies below the
        // smallest, 10. The result depends on which limit is tested first.
        box->resize(600, 24);
        box->move(10, 20);
        box->setBoundsAndText(10, 20, 500, 350, "wide");
        const QPoint press(50, 50);
        mouse(box, QEvent::MouseButtonPress, press);
        // The target is 10 + 5 = 15. It is beyond -90, so the upper limit wins and the box goes to
        // -90. In the moves below the targets are -140 and -190, which are not beyond it, and the
        // lower limit sets 10.
        mouse(box, QEvent::MouseMove, press + QPoint(5, 0));
        QCOMPARE(box->x(), -90); // beyond the largest allowed x (10 + 500 - 600)
        // Any target not beyond it gives the smallest.
        mouse(box, QEvent::MouseMove, press + QPoint(-150, 0));
        QCOMPARE(box->x(), 10);
        mouse(box, QEvent::MouseMove, press + QPoint(-200, 0));
        QCOMPARE(box->x(), 10);
        mouse(box, QEvent::MouseButtonRelease, press);
    }

    void aMaskBoxIsWhiteAndItsCloseButtonHidesIt()
    {
        QWidget parent;
        parent.resize(600, 400);
        // 509 and 369 are the last column and row of a 500 by 350 picture at (10, 20).
        auto* mask = new CRegionalCoverageWidget(10, 20, 509, 369, &parent);
        QCOMPARE(mask->palette().color(QPalette::Window), QColor(Qt::white));
        mask->show();
        QVERIFY(mask->closeButton());
        mask->closeButton()->click();
        // isHidden() reports the box's own state. isVisible() would be false in any case here, as
        // the parent is not shown.
        QVERIFY(mask->isHidden());
    }

    void theBitmapDoublesTheWidthAndPacksDarkPixelsFirstBitHighest()
    {
        QImage image(3, 2, QImage::Format_RGB32);
        image.setPixel(0, 0, qRgb(0, 0, 0));
        image.setPixel(1, 0, qRgb(255, 255, 255));
        // 199 in all three colours still counts as dark. In the second row a single component of
        // 200 or more, red or blue, is enough to make a pixel light.
        image.setPixel(2, 0, qRgb(199, 199, 199));
        image.setPixel(0, 1, qRgb(200, 0, 0));
        image.setPixel(1, 1, qRgb(0, 0, 0));
        image.setPixel(2, 1, qRgb(0, 0, 250));
        // The first row is dark, light, dark and becomes 110011. The second is light, dark, light
        // and becomes 001100. They are joined without padding, and the last byte is filled up with
        // zeros: 11001100 1100 0000.
        const TitleBitmap b = titleBitmap(image);
        QCOMPARE(b.width, 6);
        QCOMPARE(b.height, 2);
        // 110011 001100, rows unpadded.
        QCOMPARE(b.bits, QByteArray::fromHex("ccc0"));
    }

    void aFourByteTitleGivesAnEightyByTwentyFourBitmap()
    {
        // Set before the box is made, so that its label picks the family up.
        COverplayOSDWidget::setFallbackFamily("DejaVu Sans Mono");
        QWidget parent;
        parent.resize(600, 400);
        auto* box = new COverplayOSDWidget(&parent, 0);
        // Ten pixels for each byte of the title, so "Gate" takes 40. The bitmap doubles that to
        // 80, and 80 * 24 / 8 gives the 240 bytes below.
        box->resize(40, 24);
        box->setBoundsAndText(0, 0, 500, 350, "Gate");
        QVERIFY(box->label()->font().families().contains("DejaVu Sans Mono"));
        box->show();
        // On a screen with a scale factor, grab() returns more pixels than the widget's size.
        // Scaling back to 40 by 24 keeps the bitmap's size independent of the screen.
        const TitleBitmap b = titleBitmap(box->grab().toImage().scaled(box->size()));
        QCOMPARE(b.width, 80);
        QCOMPARE(b.height, 24);
        QCOMPARE(b.bits.size(), 240);
        int dark = 0;
        // Steps over the pairs that the doubling makes. A row is 80 bits, an even number, so no
        // pair spans two rows.
        for (int n = 0; n < 80 * 24; n += 2) {
            // Doubled without smoothing: every pixel comes as a pair.
            QCOMPARE(bit(b.bits, n), bit(b.bits, n + 1));
            dark += bit(b.bits, n) ? 1 : 0;
        }
        // Shows that text was drawn at all, without tying the test to the exact shapes of the
        // font.
        QVERIFY(dark > 20);
        // The white top row carries no text.
        for (int n = 0; n < 80; ++n)
            QVERIFY(!bit(b.bits, n));
    }

    void theTimeTitleFollowsTheDevicesFormats_data()
    {
        QTest::addColumn<int>("dateFormat");
        QTest::addColumn<int>("separator");
        QTest::addColumn<int>("timeFormat");
        QTest::addColumn<int>("hour");
        QTest::addColumn<QString>("text");
        // Separator 2 is a slash, 1 a dash and 0 a dot. Date format 1 puts the month first, 2 the
        // day and 0 the year. Numbers get no leading zero, so minute 7 stays 7, and hour 21
        // becomes 9 PM.
        QTest::newRow("month first, 12-hour") << 1 << 2 << 1 << 21 << "3/5/2014 9:7:9 PM";
        // Noon and midnight are the two hours where taking the hour modulo 12 would give 0. Both
        // must read 12, with PM and AM.
        QTest::newRow("noon") << 1 << 2 << 1 << 12 << "3/5/2014 12:7:9 PM";
        QTest::newRow("midnight") << 2 << 1 << 1 << 0 << "5-3-2014 12:7:9 AM";
        QTest::newRow("year first, 24-hour") << 0 << 0 << 0 << 21 << "2014.3.5 21:7:9";
        // An unknown date format and an unknown time format each give an empty part, so just the
        // space between them is left.
        QTest::newRow("unknown formats") << 5 << 9 << 4 << 21 << " ";
        // An unknown separator adds nothing, and the parts of the date run together: 2014, 3 and 5
        // become 201435.
        QTest::newRow("no separator") << 0 << 7 << 0 << 8 << "201435 8:7:9";
    }
    void theTimeTitleFollowsTheDevicesFormats()
    {
        QFETCH(int, dateFormat);
        QFETCH(int, separator);
        QFETCH(int, timeFormat);
        QFETCH(int, hour);
        QFETCH(QString, text);
        configrecords::GENERAL_CONFIG_INFO g{};
        g.year = 2014;
        g.month = 3;
        g.day = 5;
        g.hour = hour;
        g.minute = 7;
        g.second = 9;
        g.dateFormat = dateFormat;
        g.dateSeparator = separator;
        g.timeFormat = timeFormat;
        QCOMPARE(COutputModeConfig::timeTitleText(g), text);
    }
};

// The dialog is tried on its own. Names go in and out through a caller's buffer of 4096 bytes, cut
// into slots of 64 bytes, one for each channel.
class TestChannelNameSet : public QObject
{
    Q_OBJECT

private slots:
    void init() { pagetest::reset(); }

    void fiveNamesGiveThreeRows()
    {
        std::vector<char> names(4096, 0);
        // Slot 4 starts at byte 256 and belongs to the fifth channel, so the name must appear in
        // the last of the five fields.
        std::strcpy(names.data() + 64 * 4, "Yard");
        CChannelNameSet dialog;
        QCOMPARE(dialog.windowTitle(), QString("ChannelName Setting"));
        QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
        dialog.setChannelNames(names.data(), 5);
        QCOMPARE(dialog.nameFields().size(), 5);
        QCOMPARE(dialog.nameFields().at(4)->text(), QString("Yard"));
        auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
        int row, column, rows, columns;
        // Two names share a row, with their fields in columns 1 and 4. Index 3 is the second name
        // of row 1, and index 4 starts row 2, so five names need three rows.
        grid->getItemPosition(grid->indexOf(dialog.nameFields().at(3)), &row, &column, &rows, &columns);
        QCOMPARE(QPoint(column, row), QPoint(4, 1));
        grid->getItemPosition(grid->indexOf(dialog.nameFields().at(4)), &row, &column, &rows, &columns);
        QCOMPARE(QPoint(column, row), QPoint(1, 2));
        QCOMPARE(grid->rowCount(), 4); // three rows of names and the buttons
        QVERIFY(dialog.findChild<QLabel*>() != nullptr);
    }

    void longNamesAreWarnedAboutAndCutOnTheWayOut()
    {
        std::vector<char> names(4096, 0);
        CChannelNameSet dialog;
        dialog.setChannelNames(names.data(), 2);
        // 63 characters plus the closing zero fill a slot exactly and raise no warning. The 64th
        // character does.
        dialog.nameFields().at(0)->setText(QString(63, 'a'));
        QVERIFY(pagetest::toasts().all().isEmpty());
        dialog.nameFields().at(0)->setText(QString(64, 'a'));
        QCOMPARE(pagetest::toasts().last(), QString("The channel name is too long!"));
        // setText() is not held to the limit, so the field keeps all 70 characters and the cut has
        // to happen in channelNames().
        dialog.nameFields().at(0)->setText(QString(70, 'b'));
        // Two-byte characters are cut before the character the limit would split.
        dialog.nameFields().at(1)->setText(QString(35, QChar(0xe9)));
        // Filled with 'x', so a byte that channelNames() leaves alone cannot pass for a closing
        // zero.
        std::vector<char> out(4096, 'x');
        QCOMPARE(dialog.channelNames(out.data()), 1);
        QCOMPARE(QByteArray(out.data(), 64), QByteArray(63, 'b') + QByteArray(1, '\0'));
        // The 35 characters take 70 bytes. 31 of them take 62, and the next would need bytes 63
        // and 64, one more than the slot allows, so the name ends at 62.
        QCOMPARE(int(strnlen(out.data() + 64, 64)), 62);
        QCOMPARE(QString::fromUtf8(out.data() + 64), QString(31, QChar(0xe9)));
        // The slot after the two names is ended as well, so no old text shows there.
        QCOMPARE(out[128], '\0');
    }

    // Typed or pasted, a name stops at its slot's 63 bytes and says so; a longer name given to a
    // field is refused by OK with the limit, never taken cut.
    void namesStopAtTheSlotAndOkRefusesALongerOne()
    {
        std::vector<char> names(4096, 0);
        CChannelNameSet dialog;
        dialog.setChannelNames(names.data(), 2);
        dialog.show();
        // Focus and key presses need a window that is really on the screen.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QLineEdit* first = dialog.nameFields().at(0);
        const QString limit(
            "ChannelName1 Maximum character limit is 63 bytes (a character outside ASCII takes 2 to 4)");
        first->setFocus();
        // 40 two-byte characters are 80 bytes. The paste keeps 31 of them, 62 bytes, because half
        // a character cannot fill the last byte.
        QGuiApplication::clipboard()->setText(QString(40, QChar(0xfc)));
        QTest::keyClick(first, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(first->text(), QString(31, QChar(0xfc)));
        QCOMPARE(pagetest::toasts().all(), QStringList{limit});
        // Selecting the text lets the typing replace it, so the limit is tested from an empty
        // name.
        first->selectAll();
        pelko::test::typeText(first, QString(64, 'k'));
        QCOMPARE(first->text(), QString(63, 'k'));
        // Put in by code, the name goes past the stop that holds for typing and pasting, which
        // leaves the check to OK.
        dialog.nameFields().at(1)->setText(QString(40, QChar(0xfc)));
        // Cleared after the long name was set, so the list below holds what OK itself reports.
        pagetest::toasts().clear();
        QToolButton* ok = dialog.findChild<QToolButton*>("toolButtonOK");
        QTest::mouseClick(ok, Qt::LeftButton);
        // The message counts the fields from 1, so the field at index 1 is ChannelName2.
        QCOMPARE(pagetest::toasts().all(),
                 QStringList{QString("ChannelName2 Maximum character limit is 63 bytes (a character outside "
                                     "ASCII takes 2 to 4)")});
        QCOMPARE(accepted.count(), 0);
        QVERIFY(dialog.isVisible());
        // With a name that fits, the same dialog accepts, so the refusal left it usable.
        dialog.nameFields().at(1)->setText(QString(31, QChar(0xfc)));
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(accepted.count(), 1);
        std::vector<char> out(4096, 0);
        dialog.channelNames(out.data());
        QCOMPARE(QString::fromUtf8(out.data()), QString(63, 'k'));
        QCOMPARE(QString::fromUtf8(out.data() + 64), QString(31, QChar(0xfc)));
    }

    void noChannelsLeaveOnlyTheButtons()
    {
        CChannelNameSet dialog;
        // With a count of 0 the names are not read, so a null pointer is allowed here.
        dialog.setChannelNames(nullptr, 0);
        QCOMPARE(dialog.nameFields().size(), 0);
        QCOMPARE(dialog.findChildren<QToolButton*>().size(), 2);
    }
};

// Opens page 33 on the DVR with a channel, or with -1 for the whole device, which shows other
// controls. record() is the page's own buffer, as on the camera page, and stored() is what the
// simulated DVR holds.
class TestOverlayPage : public QObject
{
    Q_OBJECT

    COutputModeConfig* page() { return qobject_cast<COutputModeConfig*>(window()->page(33)); }
    // The display record is one part of the page's buffer. The whole buffer has 1376640 bytes, of
    // which the device stores 1367824.
    configrecords::OUTPUT_MODE_CONFIG_INFO& record() { return page()->buffer()->display; }
    long dvr() { return pagetest::device("DVR"); }
    void answer(int channel) { feedRead(dvr(), channel, 40, page()->configBuffer(), 1376640, 1); }
    template <typename T> T* ui(const char* name) { return named<T>(page(), name); }
    // The buttons share one object name, so Apply is found by its text.
    QToolButton* apply()
    {
        for (QToolButton* b : page()->findChildren<QToolButton*>("CommonToolButton"))
            if (b->text() == "Apply")
                return b;
        return nullptr;
    }
    std::vector<uint8_t> stored()
    {
        return devsim::World::instance().configRecord(2, SENDRA_CMD_DISPLAY, -1);
    }
    // Finds area e of channel k by plain arithmetic: 24 bytes, then 360 for each channel and 28
    // for each area. Area 1 of channel 2 is at 24 + 720 + 28 = 772. A record that is too short
    // gives a zeroed area.
    configrecords::OVERLAY_AREA storedArea(int k, int e)
    {
        configrecords::OVERLAY_AREA a{};
        const std::vector<uint8_t> bytes = stored();
        const size_t at = 24 + 360 * size_t(k) + 28 * size_t(e);
        if (bytes.size() >= at + sizeof a)
            std::memcpy(&a, bytes.data() + at, sizeof a);
        return a;
    }
    // Binds first, since the page loads the record of the channel that is bound when it opens. If
    // the binding fails, the page is not opened.
    bool open(int channel) { return bindAndWait(window(), dvr(), channel) && openAndWait(window(), 33); }

private slots:
    void initTestCase() { COverplayOSDWidget::setFallbackFamily("DejaVu Sans Mono"); }
    void init() { pagetest::reset(); }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void openingShowsTheChannelsSnapshotBehindTheBoxes()
    {
        QVERIFY(open(0));
        // The snapshot comes on its own, later than the record, and needs its own wait.
        QVERIFY(pagetest::waitUntil([&] { return !page()->video()->pixmap().isNull(); }, kWait));
        QCOMPARE(page()->video()->pixmap().size(), QSize(500, 350));
        QVERIFY(!page()->channelTitleBox()->isHidden());
        QCOMPARE(page()->channelTitleBox()->text(), QString("CAM01"));
        QVERIFY(!page()->maskBox(0)->isHidden());
        QVERIFY(page()->maskBox(1)->isHidden());
        QVERIFY(ui<QCheckBox>("checkBoxReginMaskOverLay")->isChecked());
        // The transparency belongs to the whole device and is hidden while a channel is bound.
        QVERIFY(ui<QSlider>("horizontalSliderTransparency")->isHidden());
        QVERIFY(ui<QToolButton>("toolButtonChannelNameSetting")->isHidden());
    }

    void titlesArePlacedByTheirRecordCorners()
    {
        QVERIFY(open(0));
        const QRect v = page()->pictureRect();
        QCOMPARE(v.size(), QSize(500, 350));
        auto* title = record().area(0, configrecords::kOverlayChannelTitle);
        // Record corners run from 0 to 8192 over the picture: 4096 * 500 / 8192 = 250 pixels from
        // the left.
        title->left = 4096;
        title->top = 0;
        answer(0);
        QCOMPARE(page()->channelTitleBox()->x(), v.x() + 250);
        QCOMPARE(page()->channelTitleBox()->y(), v.y());
        std::strcpy(record().channelNames[0], "ABCDEFGHIJKLMNOPQRST");
        // The 20-letter name makes the box 200 wide. 8000 would put it 488 pixels in, and 8192
        // would put it at the bottom edge, so both are pulled back to the last place that fits,
        // 300 and 350 - 24.
        title->left = 8000;
        title->top = 8192;
        answer(0);
        QCOMPARE(page()->channelTitleBox()->size(), QSize(200, 24));
        QCOMPARE(page()->channelTitleBox()->x(), v.x() + 300);
        QCOMPARE(page()->channelTitleBox()->y(), v.y() + 350 - 24);
    }

    void theNameEditRefusesWhatTheDeviceCannotHold()
    {
        QVERIFY(open(0));
        auto* name = ui<QLineEdit>("lineEditChannelName");
        name->setText("Front");
        // A backslash is refused as a whole edit: the field returns to the last accepted name and
        // does not just drop the one character.
        name->setText("Fr\\ont");
        QCOMPARE(pagetest::toasts().last(), QString("Unsupport character"));
        QCOMPARE(name->text(), QString("Front"));
        // Typed or pasted, a name stops at the last character within 42 bytes and says so.
        const QString limit(
            "Channel Name Maximum character limit is 42 bytes (a character outside ASCII takes 2 to 4)");
        const struct
        {
            QString given;
            bool paste;
            QString kept;
        } tooLong[] = {{QString(22, QChar(0xe9)), false, QString(21, QChar(0xe9))},
                       {QString(40, QChar(0xfc)), true, QString(21, QChar(0xfc))},
                       {QString(43, 'n'), false, QString(42, 'n')}};
        for (const auto& t : tooLong) {
            name->setFocus();
            name->selectAll();
            QTest::keyClick(name, Qt::Key_Delete);
            // Cleared after the field was emptied, so the list below holds what the new input
            // alone reports.
            pagetest::toasts().clear();
            if (t.paste) {
                QGuiApplication::clipboard()->setText(t.given);
                QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            } else {
                pelko::test::typeText(name, t.given);
            }
            QCOMPARE(name->text(), t.kept);
            QCOMPARE(pagetest::toasts().all(), QStringList{limit});
        }
        // Ten pixels for each of the 42 bytes, still within the picture's 500.
        name->setText(QString(42, 'n'));
        QCOMPARE(page()->channelTitleBox()->size(), QSize(420, 24));
    }

    // The title box grows with the name the user types and stays on the picture: near the right
    // edge it moves left rather than spill off.
    void aGrowingTitleStaysOnThePicture()
    {
        QVERIFY(open(0));
        const QRect v = page()->pictureRect();
        auto* title = record().area(0, configrecords::kOverlayChannelTitle);
        // 6000 * 500 / 8192 puts the box about 366 pixels in, where a short name fits. The 25
        // letters typed below need 250 pixels and would end near 616, so the box has to move to
        // 250 or less.
        title->left = 6000;
        title->top = 1000;
        answer(0);
        QVERIFY(v.contains(page()->channelTitleBox()->geometry()));
        auto* name = ui<QLineEdit>("lineEditChannelName");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("North loading dock gate 2"));
        QCOMPARE(page()->channelTitleBox()->text(), QStringLiteral("North loading dock gate 2"));
        QCOMPARE(page()->channelTitleBox()->width(), 250);
        QVERIFY2(v.contains(page()->channelTitleBox()->geometry()),
                 qPrintable(QStringLiteral("box at %1 + %2 on a picture to %3")
                                .arg(page()->channelTitleBox()->x())
                                .arg(page()->channelTitleBox()->width())
                                .arg(v.right())));
    }

    void aDigitalChannelShowsOnlyTheName()
    {
        QVERIFY(open(0));
        // The counts turn channel 0 into a digital one, and with offerAllControls at 0 the page
        // leaves out what it cannot set for such a channel.
        record().analogChannelCount = 0;
        record().digitalChannelCount = 4;
        record().offerAllControls = 0;
        answer(0);
        QVERIFY(!ui<QLineEdit>("lineEditChannelName")->isHidden());
        for (const char* hidden : {"checkBoxEnableChannel", "checkBoxEnableTime", "checkBoxReginMaskOverLay",
                                   "checkBoxRecordStatus"})
            QVERIFY2(ui<QWidget>(hidden)->isHidden(), hidden);
        QVERIFY(page()->channelTitleBox()->isHidden());
        QVERIFY(page()->maskBox(0)->isHidden());
    }

    void aWholeDeviceSaveChangesOnlyTheDeviceFields()
    {
        QVERIFY(open(-1));
        QVERIFY(ui<QLineEdit>("lineEditChannelName")->isHidden());
        QVERIFY(!ui<QSlider>("horizontalSliderTransparency")->isHidden());
        // Copies as much of the buffer as the device stores, and does so before the first control
        // is touched.
        const QByteArray before(page()->configBuffer(), 1367824);
        ui<QSlider>("horizontalSliderTransparency")->setValue(150);
        QCOMPARE(ui<QLabel>("label_5")->text(), QString("150"));
        ui<QCheckBox>("checkBoxRecordStatus")->setChecked(false);
        ui<QCheckBox>("checkBoxAlarmStatus")->setChecked(false);
        ui<QCheckBox>("checkBoxAntiShake")->setChecked(true);
        QCOMPARE(clickAndWait(window(), apply(), 40), 1);
        const std::vector<uint8_t> after = stored();
        QCOMPARE(after.size(), size_t(1367824));
        // Collects the positions and not just a count, so a failure names the byte that moved.
        QList<int> changed;
        for (int i = 0; i < before.size(); ++i)
            if (uint8_t(before.at(i)) != after[size_t(i)])
                changed << i;
        // Four controls were changed and each accounts for one byte. A fifth position would mean
        // that the save touched a channel's data.
        QCOMPARE(changed, (QList<int>{27152, 27158, 27159, 27166}));
    }

    void renamingAChannelReachesTheDeviceAndTheTree()
    {
        QVERIFY(open(1));
        // Copied by value, because record() refers to the buffer that the page works on while
        // saving.
        const configrecords::OVERLAY_AREA maskBefore = *record().area(1, 0);
        ui<QLineEdit>("lineEditChannelName")->setText("Gate");
        QSignalSpy changed(CGlobalLogic::instance(), &CGlobalLogic::outputModeConfigChanged);
        QCOMPARE(clickAndWait(window(), apply(), 40), 1);
        const std::vector<uint8_t> bytes = stored();
        // The names start at 23056 with 64 bytes for each channel, so channel 1 is at 23120.
        // QByteArray stops at the closing zero.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()) + 23056 + 64), QByteArray("Gate"));
        // The mask the operator left alone keeps its corners exactly.
        const configrecords::OVERLAY_AREA mask = storedArea(1, 0);
        QCOMPARE(mask.left, maskBefore.left);
        QCOMPARE(mask.bottom, maskBefore.bottom);
        QCOMPARE(mask.enable, uint8_t(1));
        // The title bitmap of the four-byte name.
        int32_t width = 0;
        std::memcpy(&width, bytes.data() + 78472, 4);
        // "Gate" has four bytes at ten pixels each, 40, and the bitmap doubles the width.
        QCOMPARE(width, 80);
        QCOMPARE(changed.count(), 1);
        QAbstractItemModel* model = window()->tree()->tree()->model();
        // The tree takes the new name later than the save's result, so the check waits for it.
        QVERIFY(pagetest::waitUntil([&] { return holds(model, QModelIndex(), "Gate"); }, kWait));
    }

    void aMovedOrClosedMaskIsSavedAsShown()
    {
        QVERIFY(open(2));
        const QRect v = page()->pictureRect();
        CRegionalCoverageWidget* mask = page()->maskBox(0);
        // Six pixels in from the left of the picture give 6 * 8192 / 500 = 98.3, stored as 98. The
        // right corner is taken at 6 + 100 = 106 pixels, not at the last covered column 105, and
        // is stored as 1736.
        mask->setGeometry(QRect(v.x() + 6, v.y() + 0, 100, 50));
        // Brings up the next hidden mask box, here the second one.
        ui<QToolButton>("toolButtonAddReginMask")->click();
        QVERIFY(!page()->maskBox(1)->isHidden());
        QCOMPARE(clickAndWait(window(), apply(), 40), 1);
        QCOMPARE(storedArea(2, 0).left, 98);
        QCOMPARE(storedArea(2, 0).right, (6 + 100) * 8192 / 500);
        QCOMPARE(storedArea(2, 1).enable, uint8_t(1));
        // Closing the second box must clear its area in the record and leave the first one
        // enabled.
        page()->maskBox(1)->closeButton()->click();
        QCOMPARE(clickAndWait(window(), apply(), 40), 1);
        QCOMPARE(storedArea(2, 1).enable, uint8_t(0));
        QCOMPARE(storedArea(2, 0).enable, uint8_t(1));
        // Switching the masks off hides the box and clears its enable flag on the next save,
        // without the close button.
        ui<QCheckBox>("checkBoxReginMaskOverLay")->setChecked(false);
        QVERIFY(page()->maskBox(0)->isHidden());
        QCOMPARE(clickAndWait(window(), apply(), 40), 1);
        QCOMPARE(storedArea(2, 0).enable, uint8_t(0));
    }

    void aNameTheDeviceRefusesIsReported()
    {
        QVERIFY(open(3));
        // 35 bytes pass the page's own limit of 42, so the name is sent and the refusal comes from
        // the device.
        ui<QLineEdit>("lineEditChannelName")->setText(QString(35, 'x')); // the DVR holds 31 bytes
        QSignalSpy changed(CGlobalLogic::instance(), &CGlobalLogic::outputModeConfigChanged);
        apply()->click();
        QVERIFY(pagetest::waitUntil([&] { return pagetest::toasts().contains("channel name is too long"); },
                                    kWait));
        // The change of the record is still announced once, although the name was refused.
        QCOMPARE(changed.count(), 1);
    }

    void onlyItsOwnPictureOfTheBoundChannelIsTakenAndOnlyALoadedRecordSaved()
    {
        QVERIFY(open(0));
        // The picture asked for by the opening must have arrived first. Otherwise the one handed
        // in below could be taken as its answer.
        QVERIFY(pagetest::waitUntil([&] { return !page()->pictureAwaited(); }, kWait));
        const QString shown = page()->lastCapturePicture();
        page()->onUpdateCapturePic("/tmp/unasked.jpg");
        QCOMPARE(page()->lastCapturePicture(), shown);
        // Asked for channel 0, then bound to channel 1 before the picture came.
        emit page()->capture();
        // Changes the bound channel without waiting for a read, so the page still holds channel
        // 0's record and a request for channel 0's picture.
        emit window()->bindDeviceChannel(dvr(), 1);
        page()->onUpdateCapturePic("/tmp/stale.jpg");
        QCOMPARE(page()->lastCapturePicture(), shown);
        // The record loaded for channel 0 is not saved for channel 1.
        const int writes = devsim::World::instance().stats(2).configWrites;
        page()->onSaveConfig();
        QCOMPARE(pagetest::toasts().last(), CConfigPageBase::notLoadedText());
        // Runs the pending events, so a queued write would reach the counter before it is
        // compared.
        QTest::qWait(0);
        QCOMPARE(devsim::World::instance().stats(2).configWrites, writes);
    }

    // A name of the names dialog longer than the page's 42 bytes (the slot holds 63) is shown
    // whole and saved as it is, not replaced by the name the field showed before.
    void aLongNameOfTheNameDialogIsShownAndSavedWhole()
    {
        QVERIFY(open(0));
        const QString before = ui<QLineEdit>("lineEditChannelName")->text();
        const QString longName(50, 'w');
        // If the field already showed this name, the checks below would pass without the dialog
        // doing anything.
        QVERIFY(before != longName);
        // Registered before the dialog is opened, because the steps have to run while
        // onChannelNameSetting() is still waiting for it.
        pagetest::answerNextDialog<CChannelNameSet>([&](CChannelNameSet* d) {
            QLineEdit* field = d->nameFields().at(0);
            field->selectAll();
            pelko::test::typeText(field, longName);
            QTest::mouseClick(d->findChild<QToolButton*>("toolButtonOK"), Qt::LeftButton);
        });
        page()->onChannelNameSetting();
        // No hook left over means that the dialog did appear and the steps above were carried out.
        QCOMPARE(pagetest::pendingDialogHooks(), 0);
        QCOMPARE(ui<QLineEdit>("lineEditChannelName")->text(), longName);
        page()->onSaveConfig();
        QCOMPARE(QByteArray(record().channelNames[0]), longName.toLatin1());
    }

    void theNameDialogsNamesAreTaken()
    {
        QVERIFY(open(0));
        pagetest::answerNextDialog<CChannelNameSet>([](CChannelNameSet* d) {
            // One field for each of the DVR's four channels, whichever channel the page is bound
            // to.
            QCOMPARE(d->nameFields().size(), 4);
            d->nameFields().at(0)->setText("Porch");
            d->onBtnOk();
        });
        page()->onChannelNameSetting();
        // The name is in the page's record as soon as the dialog closes, before any save.
        QCOMPARE(QByteArray(record().channelNames[0]), QByteArray("Porch"));
        QCOMPARE(ui<QLineEdit>("lineEditChannelName")->text(), QString("Porch"));
    }
};

PAGE_TEST(TestOverlayBoxes);
PAGE_TEST(TestChannelNameSet);
// The three classes carry Q_OBJECT in this .cpp file, so the moc code is included after the last
// of them.
PAGE_TEST(TestOverlayPage);
#include "test_picture_pages.moc"
