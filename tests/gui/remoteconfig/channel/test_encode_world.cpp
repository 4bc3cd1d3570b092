// The encode page on the simulated devices: one read, the device's suggestions for both streams,
// a save that changes only what the page owns, and every configuration code of the device pages
// read through the library at its exact length.
#include "PelkoClient.h"
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigWidget.h"
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/channel/CEncodeMediaConfig.h"
#include "platform/devsim/DevSim.h"
#include "platform/sendra/SendraWire.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/PageTest.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace rctest;
using configrecords::ENCODE_CONFIG_INFO;

namespace {

// Upper limit in milliseconds for a wait. The waits return as soon as their condition holds, so a
// large value costs time only when a check is about to fail.
constexpr int kWait = 10000;
// Number by which the simulated world knows the DVR. The handle from pagetest::device("DVR") names
// the same device to the page and the library, and the two are not interchangeable.
constexpr int kDvrInWorld = 2;

// Counts the recorded signals whose third argument is the given configuration code, so answers to
// other codes do not disturb a check for exactly one read.
int reads(const pagetest::GuiThreadSpy& spy, int type)
{
    int n = 0;
    for (const QVariantList& args : spy)
        n += args.at(2).toInt() == type ? 1 : 0;
    return n;
}

// The byte ranges of the encode record a save of channel 1's streams may change.
bool pageOwned(size_t at)
{
    // Adding the size of one record to the start of the array gives element 1, the channel the
    // tests bind. Channel 0 and the channels from 2 on therefore count as foreign.
    const size_t channel =
        offsetof(ENCODE_CONFIG_INFO, channels) + sizeof(configrecords::ChannelEncodeRecord);
    const size_t profile = offsetof(ENCODE_CONFIG_INFO, profiles) + sizeof(configrecords::ProfileRecord);
    const size_t flags = offsetof(ENCODE_CONFIG_INFO, extraResolutionEnable);
    const size_t current = offsetof(ENCODE_CONFIG_INFO, profileCurrent);
    // The ranges are half open, so the first byte after a record is already foreign. Besides
    // channel 1's two records, the first 4 bytes of profileCurrent and 128 bytes from
    // extraResolutionEnable may change.
    return (at >= channel && at < channel + sizeof(configrecords::ChannelEncodeRecord)) ||
           (at >= profile && at < profile + sizeof(configrecords::ProfileRecord)) ||
           (at >= current && at < current + 4) || (at >= flags && at < flags + 32 * 4);
}

} // namespace

// The tests share the window that window() hands out, and page 18 keeps its widgets from one
// opening to the next. Each test binds the DVR itself, so none relies on the channel another one
// left.
class TestEncodeWorld : public QObject
{
    Q_OBJECT

private slots:
    // Going back to the main panel first makes the next selection of page 18 a new opening, even
    // when the previous test stopped halfway.
    void init()
    {
        pagetest::reset();
        window()->onReturnMainPanel();
    }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void aDvrChannelLoadsSuggestsAndSavesItsOwnPart()
    {
        CDeviceConfigWidget* w = window();
        const long dvr = pagetest::device("DVR");
        QVERIFY(bindAndWait(w, dvr, 1));
        auto* tabs = qobject_cast<CEncodeConfig*>(w->page(18));
        CEncodeMediaConfig* page = tabs->mediaPage();
        const CEncodeMediaConfig::Form& ui = page->form();
        // The spy is in place before the page is selected, so the read that the opening causes is
        // counted from the start.
        pagetest::GuiThreadSpy read(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigUpdated);
        QList<int> suggested;
        // Keeps the stream number and drops the pointer, so nothing the test looks at later
        // depends on the buffer behind it.
        const QMetaObject::Connection relay = connect(w, &CDeviceConfigWidget::updateQualifiedRate, this,
                                                      [&](int stream, char*) { suggested << stream; });
        w->onFunctionSelected(18);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        // The enabled page shows that the record is in. The rate lists are waited for separately,
        // because they are filled from the device's suggestions.
        QTRY_VERIFY_WITH_TIMEOUT(ui.comboBoxBitRateMain->count() > 0 && ui.comboBoxBitRateExtra->count() > 0,
                                 kWait);
        // Stream 0 is the main stream and 1 the extra one. Just the first two entries are
        // compared, so further suggestions do not fail the test.
        QCOMPARE(suggested.mid(0, 2), (QList<int>{0, 1}));
        QCOMPARE(reads(read, 39), 1);
        // Six suggestions, and the rate the device holds when it is not one of them, current.
        const int held = page->record()->channels[1].main.format.bitRate;
        const bool onlySuggestions = ui.comboBoxBitRateMain->count() == 6;
        QCOMPARE(ui.comboBoxBitRateMain->count(), onlySuggestions ? 6 : 7);
        if (!onlySuggestions)
            QCOMPARE(ui.comboBoxBitRateMain->currentText(), QString::number(held));
        QVERIFY(ui.comboBoxBitRateMain->currentIndex() >= 0);
        QCOMPARE(ui.comboBoxResolutionMain->currentText(), QString("D1"));

        const ENCODE_CONFIG_INFO* record = page->record();
        // The page edits this record in place, as the resolution check after the combo change
        // shows. The bytes must therefore be copied before the first edit, or the comparison with
        // the device would have no untouched side.
        const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(record),
                                          reinterpret_cast<const uint8_t*>(record) + sizeof *record);
        QSignalSpy answers(w, &CDeviceConfigWidget::updateEncodeBitRateValue);
        // The index is looked up by text, so the order of the list does not matter. CIF is
        // resolution 3 in the record, and the value is there at once, before any save.
        ui.comboBoxResolutionMain->setCurrentIndex(ui.comboBoxResolutionMain->findText("CIF"));
        QCOMPARE(record->channels[1].main.format.resolution, 3);
        // The new resolution asks the device for rates again. Waiting for an answer lets the rate
        // list catch up before the save is sent.
        QTRY_VERIFY_WITH_TIMEOUT(answers.count() >= 1, kWait);
        QSignalSpy saved(w, &CDeviceConfigWidget::notifySaveConfigResult);
        tabs->applyButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, kWait);
        // The signal carries the configuration code and the result, where 1 is success.
        QCOMPARE(saved.at(0), (QVariantList{39, 1}));

        // Takes the record from the simulated device and not from the page, so the checks below
        // see what really arrived. Channel -1 asks for the record of the whole device.
        const std::vector<uint8_t> stored =
            devsim::World::instance().configRecord(kDvrInWorld, SENDRA_CMD_ENCODE, -1);
        QCOMPARE(stored.size(), before.size());
        // Counts bytes that differ and lie outside the page's ranges. A changed byte in channel
        // 0's record adds 1, the changed resolution of channel 1 adds 0.
        size_t foreign = 0;
        for (size_t at = 0; at < stored.size(); ++at)
            foreign += stored[at] != before[at] && !pageOwned(at) ? 1 : 0;
        QCOMPARE(foreign, size_t(0));
        int32_t resolution = 0;
        // Copied with memcpy because a position in a byte vector may not be read through an
        // int32_t pointer. No offset for main is added, so this finds the field as long as
        // main.format stands first in the channel record.
        std::memcpy(&resolution,
                    stored.data() + offsetof(ENCODE_CONFIG_INFO, channels) +
                        sizeof(configrecords::ChannelEncodeRecord) +
                        offsetof(configrecords::SDK_VIDEO_FORMAT, resolution),
                    sizeof resolution);
        QCOMPARE(resolution, 3);

        // Opened again: the saved values.
        w->onReturnMainPanel();
        w->onFunctionSelected(18);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        QCOMPARE(ui.comboBoxResolutionMain->currentText(), QString("CIF"));
        // The lambda writes to a local list by reference, while its context object, the test,
        // outlives this function. The connection has to be cut before the list goes.
        disconnect(relay);
    }

    // A bit rate chosen after a frame-rate change, applied and read again: the page shows the
    // rate the device holds, not the nearest of the suggestions for the new frame rate.
    void aSavedBitRateReadsBackAsSaved()
    {
        CDeviceConfigWidget* w = window();
        const long dvr = pagetest::device("DVR");
        QVERIFY(bindAndWait(w, dvr, 1));
        auto* tabs = qobject_cast<CEncodeConfig*>(w->page(18));
        CEncodeMediaConfig* page = tabs->mediaPage();
        const CEncodeMediaConfig::Form& ui = page->form();
        w->onFunctionSelected(18);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(ui.comboBoxBitRateMain->count() > 0, kWait);
        // Fixes the starting point of the key presses below: ten entries up from 25 is 15 only if
        // the list stands at 25 now.
        QCOMPARE(ui.comboBoxFPSMain->currentText(), QString("25"));

        // 15 frames a second, by keys; each step asks for suggestions.
        QSignalSpy answers(w, &CDeviceConfigWidget::updateEncodeBitRateValue);
        // Each Up key moves the combo one entry towards the top, from 25 by way of 24 down to 15.
        // The ten changes bring ten answers, which is the count awaited below.
        for (int step = 0; step < 10; ++step)
            QTest::keyClick(ui.comboBoxFPSMain, Qt::Key_Up);
        QCOMPARE(ui.comboBoxFPSMain->currentText(), QString("15"));
        // All ten answers must be in before a rate is chosen, since a late one could still refill
        // the list under the choice.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 10, kWait);
        // The highest rate offered.
        QTest::keyClick(ui.comboBoxBitRateMain, Qt::Key_End);
        const QString chosen = ui.comboBoxBitRateMain->currentText();
        // toInt() gives 0 for an empty or non-numeric text, so this also rules out that nothing
        // was selected.
        QVERIFY(chosen.toInt() > 0);
        QSignalSpy saved(w, &CDeviceConfigWidget::notifySaveConfigResult);
        QTest::mouseClick(tabs->applyButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, kWait);
        QCOMPARE(saved.at(0), (QVariantList{39, 1}));
        const std::vector<uint8_t> stored =
            devsim::World::instance().configRecord(kDvrInWorld, SENDRA_CMD_ENCODE, -1);
        configrecords::SDK_VIDEO_FORMAT format{};
        // Copies the whole format from the start of channel 1's main stream, which expects the
        // format to be the first member there.
        std::memcpy(&format,
                    stored.data() + offsetof(ENCODE_CONFIG_INFO, channels) +
                        sizeof(configrecords::ChannelEncodeRecord) +
                        offsetof(configrecords::ChannelEncodeRecord, main),
                    sizeof format);
        QCOMPARE(format.fps, 15);
        QCOMPARE(format.bitRate, chosen.toInt());

        // Opened again: the device's suggestions for 15 frames a second, and the saved rate.
        w->onReturnMainPanel();
        // Created after the page was left, so it counts the suggestions of the second opening
        // alone.
        QSignalSpy suggested(w, &CDeviceConfigWidget::updateQualifiedRate);
        w->onFunctionSelected(18);
        QTRY_VERIFY_WITH_TIMEOUT(page->isEnabled(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(suggested.count() >= 1, kWait);
        QCOMPARE(ui.comboBoxFPSMain->currentText(), QString("15"));
        QCOMPARE(ui.comboBoxBitRateMain->currentText(), chosen);
        // A save without a change keeps it.
        saved.clear();
        QTest::mouseClick(tabs->applyButton(), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, kWait);
        // Reads the device again, because a combo that shows the right rate does not prove that
        // the second save sent it.
        const std::vector<uint8_t> again =
            devsim::World::instance().configRecord(kDvrInWorld, SENDRA_CMD_ENCODE, -1);
        std::memcpy(&format,
                    again.data() + offsetof(ENCODE_CONFIG_INFO, channels) +
                        sizeof(configrecords::ChannelEncodeRecord) +
                        offsetof(configrecords::ChannelEncodeRecord, main),
                    sizeof format);
        QCOMPARE(format.bitRate, chosen.toInt());
    }

    // The buttons lie outside the page that waits for its record: a click before the record is in
    // saves nothing and says so.
    void applyOrOkWithoutTheRecordSaysNothingWasSaved_data()
    {
        // The flag picks the button: false clicks Apply and true clicks OK. The test below runs
        // once for each row.
        QTest::addColumn<bool>("ok");
        QTest::newRow("Apply") << false;
        QTest::newRow("OK") << true;
    }

    void applyOrOkWithoutTheRecordSaysNothingWasSaved()
    {
        QFETCH(bool, ok);
        CDeviceConfigWidget* w = window();
        const long dvr = pagetest::device("DVR");
        QVERIFY(bindAndWait(w, dvr, 1));
        auto* tabs = qobject_cast<CEncodeConfig*>(w->page(18));
        CEncodeMediaConfig* page = tabs->mediaPage();
        w->onReturnMainPanel();
        w->onFunctionSelected(18); // asks for the record; the answer is not in yet
        QVERIFY(!page->recordLoaded());
        // Watches the page's own request to save. A count of 0 shows that the click was stopped in
        // the page and nothing was handed on.
        QSignalSpy sent(page, &CConfigPageBase::saveConfig);
        QTest::mouseClick(ok ? tabs->okButton() : tabs->applyButton(), Qt::LeftButton);
        QCOMPARE(sent.count(), 0);
        QVERIFY(pagetest::toasts().contains(CConfigPageBase::notLoadedText()));
        // Lets the pending read finish, so its answer does not fall into the next row or test. It
        // also shows that the refused click did not disturb the loading.
        QVERIFY(pagetest::waitUntil([&] { return page->recordLoaded(); }, kWait));
    }

    void everyCodeOfTheDevicePagesReadsAtItsLength()
    {
        CDeviceConfigWidget* w = window();
        const long dvr = pagetest::device("DVR");
        QVERIFY(bindAndWait(w, dvr, 0));
        struct Code
        {
            int type;
            int length;
        };
        // Each pair is a configuration code and its exact record length in bytes. Codes 39 and 41
        // share one length, as do 52 and 60.
        const Code codes[] = {{1, 1072},     {37, 8812},   {38, 14},      {39, 3915212}, {41, 3915212},
                              {40, 1376640}, {42, 17172},  {43, 23288},   {45, 2720},    {47, 2576},
                              {52, 721972},  {60, 721972}, {61, 1239336}, {65, 3256},    {66, 3084},
                              {67, 65604},   {68, 13696}};
        pagetest::GuiThreadSpy read(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigUpdated);
        QStringList wrong;
        for (const Code& c : codes) {
            // A wrong length in the widget's own table ends the test here. Wrong answers from the
            // library are collected below instead, so one run names them all.
            QCOMPARE(CDeviceConfigWidget::replyLength(c.type), c.length);
            // The test owns the buffer it hands to getDeviceConfig. The wait below keeps it alive
            // until the answer for this code is in.
            std::vector<char> buffer(size_t(c.length), 0);
            // The entry at index 0 is read below as this code's answer, so the answers to earlier
            // codes have to go.
            read.clear();
            CGlobalLogic::instance()->getDeviceConfig(dvr, 0, c.type, buffer.data(), c.length, -1);
            QVERIFY2(pagetest::waitUntil([&] { return reads(read, c.type) == 1; }, kWait),
                     qPrintable(QString("code %1 is answered").arg(c.type)));
            // Argument 4 is the number of bytes delivered and argument 5 the result. Both must
            // fit, since a read can succeed at another length.
            const QVariantList& answer = read.at(0);
            if (answer.at(4).toInt() != c.length || answer.at(5).toInt() != 1)
                wrong << QString("%1: %2 bytes, result %3")
                             .arg(c.type)
                             .arg(answer.at(4).toInt())
                             .arg(answer.at(5).toInt());
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));

        // The decoder state cannot be written.
        pagetest::GuiThreadSpy saved(CGlobalLogic::instance(), &CGlobalLogic::deviceConfigSaved);
        // The buffer has exactly the length listed for code 68 above, so the refusal cannot come
        // from its size.
        std::vector<char> state(13696, 0);
        CGlobalLogic::instance()->setDeviceConfig(dvr, 0, 68, state.data(), int(state.size()));
        QVERIFY(pagetest::waitUntil([&] { return saved.count() == 1; }, kWait));
        QCOMPARE(saved.at(0).at(2).toInt(), 68);
        // The refusal arrives through the same signal as a success, with a negative result in
        // place of 1. In this signal the result is argument 3, not 5 as for a read.
        QCOMPARE(saved.at(0).at(3).toInt(), -25);
    }
};

// The class has Q_OBJECT in a .cpp file, so the generated moc code is included below it, where the
// class is already defined.
PAGE_TEST(TestEncodeWorld);
#include "test_encode_world.moc"
