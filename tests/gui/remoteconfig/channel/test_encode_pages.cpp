// The encode tabs, the stream encode page and the snapshot page on crafted records and answers:
// what a load shows, what a change writes and asks, what a save sends, the extra stream's budget
// refill, and which answers and saves the pages refuse.
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"

#include "PelkoClient.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/channel/CEncodeConfig.h"
#include "gui/remoteconfig/channel/CEncodeMediaConfig.h"
#include "gui/remoteconfig/channel/CEncodeSnapShotConfig.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

using namespace rctest;
using configrecords::ENCODE_CONFIG_INFO;
using configrecords::StreamEncodeBlock;

namespace {

// A device the library does not know (type 2, vendor 0 by the record's defaults).
constexpr long kDevice = 7;
// Passed with each crafted answer, which always hands over the whole record.
constexpr int kEncodeLength = int(sizeof(ENCODE_CONFIG_INFO));
// These numbers serve both as indexes into the record's resolution tables and as bit positions in
// its resolution masks.
constexpr int kD1 = 0, kHd1 = 1, kCif = 3, kQcif = 4;

QStringList items(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// The braces fill the format by position, so the parameters must stay in the order of the format's
// members.
void setFormat(StreamEncodeBlock& b, int compression, int resolution, int streamCtrl, int quality, int fps,
               int bitRate, int iFrame, bool video, bool audio)
{
    b.format = {compression, resolution, streamCtrl, quality, fps, bitRate, iFrame};
    b.videoEnable = video ? 1 : 0;
    b.audioEnable = audio ? 1 : 0;
}

// Four PAL channels; H.264 and H.265 offered for both streams; main D1, CIF and QCIF; extra CIF
// and QCIF; every channel's main stream H.265 CIF at 30 (above the maximum 25), best quality,
// constant bit rate 1000; extra H.264 CIF 25 "Good" 512 with audio; profiles main and high.
void fillRecord(ENCODE_CONFIG_INFO& r)
{
    // Whatever is not set below stays zero, which among others means the PAL standard, no channel
    // power limits, no equal share and no profiles per channel.
    std::memset(&r, 0, sizeof r);
    r.channelCount = 4;
    r.mainFpsMax = 25;
    r.extraFpsMax = 25;
    // Codec 7 is listed as H.264 and codec 8 as H.265.
    for (int codec : {7, 8}) {
        r.mainCompressionEnable[codec] = 1;
        r.extraCompressionEnable[codec] = 1;
    }
    for (int res : {kD1, kCif, kQcif})
        r.mainResolutionEnable[res] = 1;
    for (int res : {kCif, kQcif})
        r.extraResolutionEnable[res] = 1;
    for (int c = 0; c < 4; ++c) {
        // The rate of 30 is deliberately above mainFpsMax, so a load has to show it as 25.
        setFormat(r.channels[c].main, 8, kCif, 0, 6, 30, 1000, 2, true, false);
        setFormat(r.channels[c].extra, 7, kCif, 0, 4, 25, 512, 4, true, true);
        // 0x1B is 16 + 8 + 2 + 1, that is bits 4, 3, 1 and 0: QCIF, CIF, HD1 and D1. The same set
        // is allowed for each of the three main resolutions.
        for (int main : {kD1, kCif, kQcif})
            r.extraResolutionMask[c][main] = 0x1B;
    }
    // With one profile for all channels, mask 6 (bits 1 and 2) offers two entries, and
    // profileCurrent is a position counted from 0, so 1 selects "high profile".
    r.profileMask = 6;
    r.profileCurrent = 1;
}

using Values = std::array<int32_t, 32>;

// Unnamed entries stay zero, and a zero ends the list of rates for the page. The list may hold at
// most 32 values, since the copy has no bound of its own.
Values rates(std::initializer_list<int32_t> list)
{
    Values v{};
    std::copy(list.begin(), list.end(), v.begin());
    return v;
}

// A bit-rate answer as the library's callback hands it to the facade.
void feedQualified(long device, int channel, int stream, Values values)
{
    // The two answers place their arguments differently: here the record type 39 takes the fifth
    // place and the stream travels last, while the bit-rate answer below has the stream fifth and
    // a status last.
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_STREAM_VALUES, device, channel,
                                 39, values.data(), nullptr, stream, CGlobalLogic::instance());
    // Runs whatever the facade has queued, so the page has taken the answer by the time the helper
    // returns.
    QCoreApplication::processEvents();
}
void feedBitRate(long device, int channel, int stream, Values values, int status)
{
    CGlobalLogic::onLibraryEvent(PELKO_EVENT_KIND_CONFIG, PELKO_EVENT_CONFIG_BIT_RATE, device, channel,
                                 stream, values.data(), nullptr, status, CGlobalLogic::instance());
    QCoreApplication::processEvents();
}

// What the stream page asks and sends, recorded as it happens.
struct Sent
{
    struct Query
    {
        int stream;
        int channel;
        bool frameChange;
        // Entry 7 of the values array that goes with the query, or -1 when no array came; 1 marks
        // a re-query after a refill.
        int entry7;
        int mainStreamCtrl; // the record's main stream control when the query left
    };
    QList<Query> queries;
    QList<int> saves;
    QList<int> reads;

    // Ordinary queries and frame-rate queries are counted separately, so count(1) leaves out the
    // ones a frame-rate change sent for the extra stream.
    int count(int stream, bool frameChange = false) const
    {
        int n = 0;
        for (const Query& q : queries)
            n += q.stream == stream && q.frameChange == frameChange ? 1 : 0;
        return n;
    }
};

CEncodeConfig* encodeTabs()
{
    return qobject_cast<CEncodeConfig*>(window()->page(18));
}

} // namespace

class TestEncodePages : public QObject
{
    Q_OBJECT

    CEncodeMediaConfig* m_page = nullptr;
    // Shared by all tests of the class and emptied before each one, so a test sees its own traffic
    // only.
    Sent m_sent;
    std::vector<QMetaObject::Connection> m_links;

    // This is the page's live record and not a copy: a test writes here what the page is about to
    // load and reads here what the page has written.
    ENCODE_CONFIG_INFO& record() { return *m_page->record(); }
    // Channel 1 is the default because most tests bind it; its neighbours 0, 2 and 3 then show
    // whether a write went to the wrong channel.
    StreamEncodeBlock& main(int channel = 1) { return record().channels[channel].main; }
    StreamEncodeBlock& extra(int channel = 1) { return record().channels[channel].extra; }
    const CEncodeMediaConfig::Form& ui() { return m_page->form(); }

    // Binds the channel, opens "Encode Config" and answers its read with the crafted record.
    void open(int channel, bool answer = true)
    {
        // The order matters. Selecting the page sends its read, the record is filled after that,
        // and the answer is then fed from the same buffer. With answer set to false the caller can
        // alter the record first and feed the read itself.
        CDeviceConfigWidget* w = window();
        emit w->bindDeviceChannel(kDevice, channel);
        w->onFunctionSelected(18);
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(encodeTabs()));
        fillRecord(record());
        if (answer)
            feedRead(kDevice, channel, 39, m_page->configBuffer(), kEncodeLength, 1);
    }

private slots:
    void initTestCase()
    {
        m_page = encodeTabs()->mediaPage();
        QVERIFY(m_page);
        // Entry 7 and the stream control are copied while the signal is being delivered, because
        // the page goes on changing both the array and the record afterwards.
        auto query = [this](int stream, int channel, bool frameChange, const int* values) {
            m_sent.queries << Sent::Query{stream, channel, frameChange, values ? values[7] : -1,
                                          main(m_page->currentChannel()).format.streamCtrl};
        };
        m_links.push_back(connect(
            m_page, &CEncodeMediaConfig::getCodeStearmValue, this,
            [query](char*, int channel, int stream, int* values) { query(stream, channel, false, values); }));
        m_links.push_back(connect(m_page, &CEncodeMediaConfig::getCodeStreamValueByFrameChanged, this,
                                  [query](char*, int channel, char*, int stream, int* values) {
                                      query(stream, channel, true, values);
                                  }));
        // Saves and reads keep just the record type; 39 is the type this page uses for both.
        m_links.push_back(connect(m_page, &CConfigPageBase::saveConfig, this,
                                  [this](int type, char*, int) { m_sent.saves << type; }));
        m_links.push_back(connect(m_page, &CConfigPageBase::getConfig, this,
                                  [this](int type, char*, int) { m_sent.reads << type; }));
    }
    void init()
    {
        clearToast();
        // Going back to the panel makes the next open show the page anew and read again. The
        // recording is reset after it, so nothing sent on the way back counts for the next test.
        window()->onReturnMainPanel();
        m_sent = Sent();
    }
    void cleanupTestCase()
    {
        // The links are cut before the window goes, so signals sent during its teardown no longer
        // reach this object.
        for (const QMetaObject::Connection& c : m_links)
            disconnect(c);
        dropWindow();
    }

    void oneMediaTabAndAHiddenSnapshotPage()
    {
        CEncodeConfig* tabs = encodeTabs();
        QCOMPARE(tabs->tabs()->count(), 1);
        QCOMPARE(tabs->tabs()->tabText(0), QString("Media"));
        QCOMPARE(tabs->tabs()->widget(0), static_cast<QWidget*>(m_page));
        for (QToolButton* b : {tabs->applyButton(), tabs->okButton(), tabs->cancelButton()}) {
            QCOMPARE(b->objectName(), QString("CommonToolButton"));
            QCOMPARE(b->size(), QSize(80, 35));
        }
        QCOMPARE(tabs->applyButton()->text(), QString("Apply"));
        // The page has to be open here, since isVisible is false for any widget whose parent is
        // not shown.
        open(1);
        QVERIFY(m_page->isVisible());
        // isHidden tells that the snapshot page itself was hidden, which a missing parent window
        // alone would not show.
        QVERIFY(tabs->snapShotPage()->isHidden());
        QVERIFY(!tabs->snapShotPage()->isVisible());
        QCOMPARE(tabs->tabs()->indexOf(tabs->snapShotPage()), -1);
    }

    void aLoadShowsTheChannelsStreams()
    {
        open(1);
        QVERIFY(m_page->isEnabled());
        QCOMPARE(items(ui().comboBoxCompressionMain), (QStringList{"H.264", "H.265"}));
        QCOMPARE(ui().comboBoxCompressionMain->currentText(), QString("H.265"));
        QCOMPARE(ui().comboBoxCompressionExtra->currentText(), QString("H.264"));
        QCOMPARE(items(ui().comboBoxResolutionMain), (QStringList{"D1", "CIF", "QCIF"}));
        QCOMPARE(ui().comboBoxResolutionMain->currentText(), QString("CIF"));
        QCOMPARE(items(ui().comboBoxResolutionExtra), (QStringList{"CIF", "QCIF"}));
        // The list runs from 1 to the record's maximum, so 25 gives 25 entries, and the stored 30
        // falls back to the last of them.
        QCOMPARE(ui().comboBoxFPSMain->count(), 25);
        QCOMPARE(ui().comboBoxFPSMain->currentText(), QString("25"));
        // Quality 6 is the best step and 4 is "Good"; the list starts at 1, so a quality sits at
        // its number less one.
        QCOMPARE(ui().comboBoxQualityMain->currentText(), QString("Best"));
        QCOMPARE(ui().comboBoxQualityExtra->currentText(), QString("Good"));
        QCOMPARE(ui().comboBoxIFrameInterMain->currentText(), QString("2"));
        QCOMPARE(ui().comboBoxIFrameInterExtra->currentText(), QString("4"));
        // Constant bit rate: the rate is chosen, the quality is not.
        QVERIFY(ui().comboBoxBitRateMain->isEnabled());
        QVERIFY(!ui().comboBoxQualityMain->isEnabled());
        // The main stream's video is shown as on but cannot be switched off here, unlike the extra
        // stream's.
        QVERIFY(ui().checkBoxVideoMain->isChecked());
        QVERIFY(!ui().checkBoxVideoMain->isEnabled());
        QVERIFY(ui().checkBoxAudioExtra->isChecked());
        QCOMPARE(items(ui().comboBoxStaticEncodeMain), (QStringList{"main profile", "high profile"}));
        QCOMPARE(ui().comboBoxStaticEncodeMain->currentIndex(), 1);
        QVERIFY(ui().comboBoxStaticEncodeMain->isVisible());
        // Filling the lists changes their current entries too, and those changes must not be taken
        // for the user's choices and sent as queries.
        QVERIFY(m_sent.queries.isEmpty());
    }

    void aChoiceWritesTheRecordAndAsks()
    {
        open(1);
        ui().comboBoxResolutionMain->setCurrentIndex(2); // QCIF
        // Position 2 in the list D1, CIF, QCIF is stored as resolution number 4; the two agree
        // only for D1.
        QCOMPARE(main().format.resolution, kQcif);
        QCOMPARE(m_sent.queries.size(), 1);
        QCOMPARE(m_sent.queries[0].stream, 0);
        QCOMPARE(m_sent.queries[0].channel, 1);
        // A user's own choice carries no re-query mark.
        QCOMPARE(m_sent.queries[0].entry7, 0);

        ui().comboBoxQualityMain->setCurrentIndex(0);
        // The first entry stands for quality 1, not 0.
        QCOMPARE(main().format.quality, 1);
        // "VBR": the main stream control is in the record before its query leaves.
        ui().comboBoxStreamCtrlMain->setCurrentIndex(1);
        QCOMPARE(m_sent.queries.last().mainStreamCtrl, 1);
        // Variable bit rate turns the two controls round: the quality is now chosen and the rate
        // is not. The extra stream keeps its own control, as checked below.
        QVERIFY(!ui().comboBoxBitRateMain->isEnabled());
        QVERIFY(ui().comboBoxQualityMain->isEnabled());
        QCOMPARE(extra().format.streamCtrl, 0);
        // A frame-rate change asks with the format as loaded, for the bound channel.
        ui().comboBoxFPSExtra->setCurrentIndex(9);
        // Position 9 is ten frames, as the list begins at 1.
        QCOMPARE(extra().format.fps, 10);
        // The frame rate goes out through its own signal, which the recording marks with
        // frameChange.
        QCOMPARE(m_sent.count(1, true), 1);
        QCOMPARE(m_sent.queries.last().channel, 1);
    }

    void suggestionsFillTheBitRateLists()
    {
        open(1);
        main().format.bitRate = 1024;
        feedQualified(kDevice, 1, 0, rates({512, 1024, 2048, 0, 4096}));
        // The zero in fourth place ends the suggestions, so 4096 behind it is not listed.
        QCOMPARE(items(ui().comboBoxBitRateMain), (QStringList{"512", "1024", "2048"}));
        QCOMPARE(ui().comboBoxBitRateMain->currentText(), QString("1024"));
        // A rate the device holds that is not among the suggestions shows as it is, in its place.
        main().format.bitRate = 1000;
        feedQualified(kDevice, 1, 0, rates({512, 1024, 2048, 0, 4096}));
        QCOMPARE(items(ui().comboBoxBitRateMain), (QStringList{"512", "1000", "1024", "2048"}));
        QCOMPARE(ui().comboBoxBitRateMain->currentText(), QString("1000"));
        // The queried answer selects by the library's status.
        feedBitRate(kDevice, 1, 1, rates({100, 200, 300, 400, 500, 600, 700}), 350);
        // Seven rates were sent and six are listed: a bit-rate answer fills at most six entries.
        QCOMPARE(items(ui().comboBoxBitRateExtra), (QStringList{"100", "200", "300", "400", "500", "600"}));
        // The status 350 lies between 300 and 400 and selects 400. The 9000 in the next answer is
        // above every entry and selects the last one, 600.
        QCOMPARE(ui().comboBoxBitRateExtra->currentText(), QString("400"));
        feedBitRate(kDevice, 1, 1, rates({100, 200, 300, 400, 500, 600}), 9000);
        QCOMPARE(ui().comboBoxBitRateExtra->currentText(), QString("600"));

        // Answers for another channel or device are not the bound channel's.
        feedQualified(kDevice, 2, 0, rates({64}));
        feedBitRate(kDevice + 1, 1, 0, rates({64}), 64);
        // The list still holds 512, 1000, 1024 and 2048; either foreign answer would have cut it
        // to the single entry 64.
        QCOMPARE(ui().comboBoxBitRateMain->count(), 4);

        // A rate above every suggestion, also above a sixth: it is shown and current, and the save
        // keeps the device's rate.
        main().format.bitRate = 4096;
        feedQualified(kDevice, 1, 0, rates({512, 1024, 2048, 2500, 3000, 3500}));
        // The six suggestions stay and the device's own rate comes on top, so the list has seven
        // entries.
        QCOMPARE(items(ui().comboBoxBitRateMain),
                 (QStringList{"512", "1024", "2048", "2500", "3000", "3500", "4096"}));
        QCOMPARE(ui().comboBoxBitRateMain->currentText(), QString("4096"));
        encodeTabs()->applyButton()->click();
        QCOMPARE(m_sent.saves, (QList<int>{39}));
        QCOMPARE(main().format.bitRate, 4096);
        // The extra stream was loaded with 512 and now holds 600, the entry its last answer
        // selected.
        QCOMPARE(extra().format.bitRate, 600);
        // An empty answer leaves the list empty; the save still keeps the rate.
        feedQualified(kDevice, 1, 0, rates({0, 512}));
        // The leading zero ends the list at once, so the 512 behind it is not reached.
        QCOMPARE(ui().comboBoxBitRateMain->count(), 0);
        m_page->onSaveConfig();
        QCOMPARE(main().format.bitRate, 4096);
    }

    void theSaveWritesTheForm()
    {
        open(1);
        ui().comboBoxCompressionMain->setCurrentIndex(0);
        ui().comboBoxIFrameInterMain->setCurrentIndex(10);
        ui().comboBoxStaticEncodeMain->setCurrentIndex(0);
        ui().checkBoxAudioMain->setChecked(true);
        encodeTabs()->applyButton()->click();
        QCOMPARE(m_sent.saves, (QList<int>{39}));
        QCOMPARE(main().format.compression, 7);
        // Position 10 is saved as 12, because the interval list starts at 2.
        QCOMPARE(main().format.iFrameInterval, 12);
        QCOMPARE(main().audioEnable, uint8_t(1));
        // With one profile for all channels the position is stored as it is, counted from 0, while
        // the channel's own profileIndex gets the same choice counted from 1 and a code of 0.
        QCOMPARE(record().profileCurrent, 0);
        QCOMPARE(record().profiles[1].profileIndex, 1);
        QCOMPARE(record().profiles[1].profileCode, 0);
        // Other channels' records are not the page's.
        QCOMPARE(record().channels[0].main.format.compression, 8);
        QCOMPARE(record().profiles[0].profileIndex, 0);
    }

    void profilesPerChannelCarryTheirCodes()
    {
        // The read is left open so that the profile fields can be set before the page loads them.
        open(1, false);
        record().profilePerChannel = 1;
        // The channel's index counts from 1, so 3 selects the third entry, position 2. Mask 6 now
        // offers "baseline" as well, which it does not without profiles per channel.
        record().profiles[1].profileIndex = 3;
        feedRead(kDevice, 1, 39, m_page->configBuffer(), kEncodeLength, 1);
        QCOMPARE(items(ui().comboBoxStaticEncodeMain),
                 (QStringList{"baseline", "main profile", "high profile"}));
        QCOMPARE(ui().comboBoxStaticEncodeMain->currentIndex(), 2);
        ui().comboBoxStaticEncodeMain->setCurrentIndex(0);
        m_page->onSaveConfig();
        QCOMPARE(record().profiles[1].profileIndex, 1);
        // In this mode the save writes a code next to the index; for the first entry it is 51.
        QCOMPARE(record().profiles[1].profileCode, 51);

        // No profile offered: no row, and the save leaves the fields alone.
        open(1, false);
        record().profileMask = 0;
        // The value 5 matches no entry, so a save that wrote the hidden list's position would be
        // noticed.
        record().profileCurrent = 5;
        feedRead(kDevice, 1, 39, m_page->configBuffer(), kEncodeLength, 1);
        QVERIFY(!ui().comboBoxStaticEncodeMain->isVisible());
        m_page->onSaveConfig();
        QCOMPARE(record().profileCurrent, 5);
    }

    void theExtraVideoSwitchGovernsTheExtraControls()
    {
        open(1);
        ui().checkBoxVideoExtra->setChecked(false);
        // Switching the video off also clears the audio mark, so the save below stores both as 0.
        QVERIFY(!ui().checkBoxAudioExtra->isChecked());
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui().checkBoxAudioExtra, ui().comboBoxResolutionExtra, ui().comboBoxQualityExtra,
                 ui().comboBoxFPSExtra, ui().comboBoxStreamCtrlExtra, ui().comboBoxBitRateExtra,
                 ui().comboBoxIFrameInterExtra})
            QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
        // The compression is the one extra control that stays usable.
        QVERIFY(ui().comboBoxCompressionExtra->isEnabled());
        m_page->onSaveConfig();
        QCOMPARE(extra().videoEnable, uint8_t(0));
        QCOMPARE(extra().audioEnable, uint8_t(0));
        ui().checkBoxVideoExtra->setChecked(true);
        QVERIFY(ui().checkBoxAudioExtra->isEnabled());
        // Switching the video back on follows the stream control again: with constant bit rate the
        // rate opens up and the quality stays closed.
        QVERIFY(ui().comboBoxBitRateExtra->isEnabled());
        QVERIFY(!ui().comboBoxQualityExtra->isEnabled());
    }

    void okSavesAndReturnsCancelOnlyReturns()
    {
        CDeviceConfigWidget* w = window();
        open(1);
        encodeTabs()->cancelButton()->click();
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
        QVERIFY(m_sent.saves.isEmpty());
        // Cancel has left for the panel, so the page is opened and loaded again before OK is
        // tried.
        open(1);
        encodeTabs()->okButton()->click();
        QCOMPARE(m_sent.saves, (QList<int>{39}));
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
    }

    void onlyALoadForTheCurrentBindingMaySave()
    {
        CDeviceConfigWidget* w = window();
        // Shown, not yet answered.
        open(1, false);
        // OK still returns to the panel before an answer has come, but sends no save.
        encodeTabs()->okButton()->click();
        QVERIFY(m_sent.saves.isEmpty());
        QCOMPARE(w->currentPage(), static_cast<QWidget*>(w->panel()));
        // Answered for channel 1, then channel 2 bound: the page reads again and saves nothing.
        open(1);
        // The record on the page belongs to channel 1; saving it now would write one channel's
        // settings under another's binding.
        emit w->bindDeviceChannel(kDevice, 2);
        encodeTabs()->applyButton()->click();
        QVERIFY(m_sent.saves.isEmpty());
        // An answer for the old channel is not taken.
        feedRead(kDevice, 1, 39, m_page->configBuffer(), kEncodeLength, 1);
        encodeTabs()->applyButton()->click();
        QVERIFY(m_sent.saves.isEmpty());
        // The answer that matches both the device and the bound channel is what allows the save.
        feedRead(kDevice, 2, 39, m_page->configBuffer(), kEncodeLength, 1);
        encodeTabs()->applyButton()->click();
        QCOMPARE(m_sent.saves, (QList<int>{39}));
    }

    void aChannelWithoutARecordStaysDisabled()
    {
        CDeviceConfigWidget* w = window();
        // A whole-device binding: nothing is asked.
        emit w->bindDeviceChannel(kDevice, -1);
        w->onFunctionSelected(18);
        // The record is kept per channel, so the binding -1 gives the page nothing to read.
        QVERIFY(m_sent.reads.isEmpty());
        QVERIFY(!m_page->isEnabled());
        encodeTabs()->applyButton()->click();
        // A channel past the record's channel count: read, but never shown, asked or saved.
        open(5);
        // The read still goes out, since the channel count of 4 is known only from the answer.
        // Valid channels are 0 to 3.
        QCOMPARE(m_sent.reads, (QList<int>{39}));
        QVERIFY(!m_page->isEnabled());
        // A change made from code gets past the disabled page, so the handler itself has to refuse
        // it.
        ui().comboBoxResolutionMain->setCurrentIndex(0);
        feedQualified(kDevice, 5, 0, rates({512}));
        feedBitRate(kDevice, 5, 0, rates({512}), 512);
        encodeTabs()->applyButton()->click();
        QVERIFY(m_sent.queries.isEmpty());
        QVERIFY(m_sent.saves.isEmpty());
    }

    void aResolutionChangeRefillsTheExtraStream()
    {
        // Channel 1 of four, D1 mains at 25 elsewhere off: 25,344,000 leaves 5,068,800 after the
        // own D1 main at 25.
        open(1, false);
        // Two main streams draw power, those of channels 0 and 1. Channel 0 takes 10,137,600 (D1
        // at 25), which leaves 15,206,400 for channel 1; its own D1 main takes the same again, and
        // 5,068,800 remains for the extra stream.
        for (int c = 0; c < 4; ++c)
            main(c).videoEnable = c <= 1 ? 1 : 0;
        for (int c = 0; c < 4; ++c)
            extra(c).videoEnable = 0;
        extra().videoEnable = 1;
        main(0).format.resolution = kD1;
        main(0).format.fps = 25;
        // The crafted record has 30 here, which would make the own main stream dearer than the sum
        // above.
        main().format.fps = 25;
        record().totalEncodePower = 25344000;
        record().extraResolutionEnable[kHd1] = 1;
        feedRead(kDevice, 1, 39, m_page->configBuffer(), kEncodeLength, 1);
        // The main stream is loaded as CIF, so this is a real change. The refill itself waits for
        // the main stream's bit-rate answer, which is fed below.
        ui().comboBoxResolutionMain->setCurrentIndex(0); // D1
        QCOMPARE(main().format.resolution, kD1);
        // Drops the query sent by the choice itself, so that the count below covers just what the
        // answer sets off.
        m_sent.queries.clear();
        feedBitRate(kDevice, 1, 0, rates({1024, 2048}), 1024);
        // D1, HD1, CIF and QCIF fit and are allowed; the kept CIF is chosen again and asked with
        // the re-query mark, once.
        QCOMPARE(items(ui().comboBoxResolutionExtra), (QStringList{"D1", "HD1", "CIF", "QCIF"}));
        // The refill rewrites all 32 flags from what fits and is allowed: D1 was not offered by
        // the loaded record and now is.
        for (int i = 0; i < 32; ++i)
            QCOMPARE(record().extraResolutionEnable[i],
                     (i == kD1 || i == kHd1 || i == kCif || i == kQcif) ? 1 : 0);
        QCOMPARE(ui().comboBoxResolutionExtra->currentText(), QString("CIF"));
        QCOMPARE(extra().format.resolution, kCif);
        int marked = 0;
        // Frame-rate queries are left out; what has to occur once is the ordinary extra-stream
        // query with entry 7 set to 1.
        for (const Sent::Query& q : m_sent.queries)
            marked += q.stream == 1 && !q.frameChange && q.entry7 == 1 ? 1 : 0;
        QCOMPARE(marked, 1);
        QCOMPARE(m_page->extraQueryValues()[7], 1);
        // One CIF frame costs 101,376, so 5,068,800 would pay for 50 frames a second; the PAL rate
        // of 25 is the lower bound and the rate stays as it was.
        QCOMPARE(ui().comboBoxFPSExtra->count(), 25);
        QCOMPARE(extra().format.fps, 25);
        // The refill's own answers start no second refill.
        m_sent.queries.clear();
        feedBitRate(kDevice, 1, 1, rates({256, 512}), 512);
        // Without this stop the refill's query and its answer would set each other off without
        // end.
        QVERIFY(m_sent.queries.isEmpty());
        QCOMPARE(items(ui().comboBoxResolutionExtra), (QStringList{"D1", "HD1", "CIF", "QCIF"}));
    }

    void aChannelLimitLowersTheExtraFrameRate()
    {
        open(1, false);
        for (int c = 0; c < 4; ++c) {
            main(c).videoEnable = c <= 1 ? 1 : 0;
            main(c).format.resolution = kD1;
            main(c).format.fps = 25;
            extra(c).videoEnable = 0;
        }
        extra().videoEnable = 1;
        // Channel 0 takes 10,137,600 and leaves 15,000,000. The limit of 12,000,000 for channel 1
        // is lower and applies; its own D1 main leaves 1,862,400, and divided by 101,376 per CIF
        // frame that gives 18 whole frames.
        record().totalEncodePower = 15000000 + 10137600;
        record().channelPowerLimit[1] = 12000000;
        feedRead(kDevice, 1, 39, m_page->configBuffer(), kEncodeLength, 1);
        // The main stream is already D1, and selecting the current entry again changes nothing.
        // Going to CIF and back makes the change that the refill needs.
        ui().comboBoxResolutionMain->setCurrentIndex(1); // CIF
        ui().comboBoxResolutionMain->setCurrentIndex(0); // D1
        feedBitRate(kDevice, 1, 0, rates({1024}), 1024);
        QCOMPARE(ui().comboBoxFPSExtra->count(), 18);
        QCOMPARE(ui().comboBoxFPSExtra->currentText(), QString("18"));
        // The lowered rate is written to the record as well, not just shown: 25 was loaded and 18
        // is stored.
        QCOMPARE(extra().format.fps, 18);
    }

    void aBudgetBelowTheExtraCostLeavesTheExtraStream()
    {
        open(1, false);
        // With every other stream off, the total goes to channel 1 alone and the remainder is
        // exact.
        for (int c = 0; c < 4; ++c) {
            main(c).videoEnable = 0;
            extra(c).videoEnable = 0;
        }
        main().videoEnable = 1;
        main().format.fps = 25;
        extra().videoEnable = 1;
        // A rate of 20 differs from the limit of 25, so a refill that overwrote it would show.
        extra().format.fps = 20;
        // CIF main at 25 leaves 50,000: less than one CIF frame of the extra stream.
        record().totalEncodePower = 101376 * 25 + 50000;
        feedRead(kDevice, 1, 39, m_page->configBuffer(), kEncodeLength, 1);
        // CIF is the loaded choice, so the list moves away and back to make a change.
        ui().comboBoxResolutionMain->setCurrentIndex(0);
        ui().comboBoxResolutionMain->setCurrentIndex(1); // CIF again
        // The flags are copied after the choices and before the answer, so the comparison below
        // covers the answer alone.
        const std::vector<int32_t> flags(record().extraResolutionEnable, record().extraResolutionEnable + 32);
        feedBitRate(kDevice, 1, 0, rates({1024}), 1024);
        QCOMPARE(items(ui().comboBoxResolutionExtra), (QStringList{"CIF", "QCIF"}));
        // The frame-rate list keeps its full length, as a budget that does not fit sets no limit.
        QCOMPARE(ui().comboBoxFPSExtra->count(), 25);
        QCOMPARE(extra().format.fps, 20);
        QCOMPARE(extra().format.resolution, kCif);
        QCOMPARE(std::vector<int32_t>(record().extraResolutionEnable, record().extraResolutionEnable + 32),
                 flags);
    }
};

class TestSnapShotPage : public QObject
{
    Q_OBJECT

    std::unique_ptr<CEncodeSnapShotConfig> m_page;
    QList<int> m_saves;

    // The page keeps its format in channel 0's main stream whichever channel is bound; the tests
    // here bind channel 1.
    configrecords::SDK_VIDEO_FORMAT& r0() { return m_page->record()->channels[0].main.format; }

    // Shows the page and answers its read with a PAL record whose channel 0 main stream is CIF,
    // "Better", every snapshot size D1 to QCIF offered.
    void load(int standard, int resolution, uint32_t mask, int fps, int deviceType, uint32_t otherMask = 0)
    {
        // The device type decides which intervals are listed, so it is set before the page loads.
        ConfigTarget.DeviceType = deviceType;
        // Hiding first makes the show count as a new one, and the page then expects a new answer.
        m_page->hide();
        m_page->show();
        ENCODE_CONFIG_INFO& r = *m_page->record();
        // Cleared after the show and before the answer, so no value from an earlier load survives
        // in the record.
        std::memset(&r, 0, sizeof r);
        r.videoStandard = standard;
        r.snapResolutionMask = mask;
        r.snapResolutionMaskAlt = otherMask;
        r0().resolution = resolution;
        r0().quality = 5;
        r0().fps = fps;
        // The snapshot page reads type 41, although the record has the same layout as the stream
        // page's 39.
        feedRead(kDevice, 1, 41, m_page->configBuffer(), kEncodeLength, 1);
    }
    QComboBox* resolutions() { return m_page->form().comboBoxResolution; }
    QComboBox* intervals() { return m_page->form().comboBoxInterval; }

private slots:
    void initTestCase()
    {
        // The bound device and channel must match the answers fed by load, or the page ignores
        // them.
        emit window()->bindDeviceChannel(kDevice, 1);
        m_page = std::make_unique<CEncodeSnapShotConfig>(nullptr);
        connect(m_page.get(), &CConfigPageBase::saveConfig, this,
                [this](int type, char*, int) { m_saves << type; });
    }
    void cleanupTestCase()
    {
        m_page.reset();
        // ConfigTarget is shared by all pages, so the type these tests changed is put back to 2
        // for whatever runs next.
        ConfigTarget.DeviceType = 2;
        dropWindow();
    }
    void init() { m_saves.clear(); }

    void sizesFollowTheStandardAndTheCurrentSize()
    {
        load(0, kCif, 0x1F, 1, 2);
        QVERIFY(m_page->isEnabled());
        // Mask 0x1F offers the numbers 0 to 4, but sizes larger than the current one are left out,
        // so a CIF stream gets CIF and QCIF.
        QCOMPARE(items(resolutions()), (QStringList{"CIF(352x288)", "QCIF(176x144)"}));
        QCOMPARE(resolutions()->currentIndex(), 0);
        QCOMPARE(m_page->form().comboBoxQuality->currentText(), QString("Better"));
        load(1, kCif, 0x1F, 1, 2);
        // The standard changes only the line counts in the texts, 240 and 120 in place of 288 and
        // 144.
        QCOMPARE(items(resolutions()), (QStringList{"CIF(352x240)", "QCIF(176x120)"}));
        load(0, kQcif, 0x18, 1, 2);
        // Mask 0x18 offers CIF and QCIF; with QCIF as the current size the larger CIF drops out.
        QCOMPARE(items(resolutions()), (QStringList{"QCIF(176x144)"}));
        // No mask: the other mask is taken.
        load(0, kCif, 0, 1, 2, 0x18);
        QCOMPARE(items(resolutions()), (QStringList{"CIF(352x288)", "QCIF(176x144)"}));
        load(0, kCif, 0, 1, 2, 0);
        QCOMPARE(resolutions()->count(), 0);
    }

    void aSizePastTheTableListsEveryOfferedSize()
    {
        // The table ends at number 18, so 19 is the first value past it; the others try a far
        // value and a negative one.
        for (int resolution : {19, 31, 1000000, -1}) {
            load(0, resolution, 0xFFFFFFFF, 1, 2);
            // All 32 mask bits are set, yet the list stops at the 19 sizes that have a table
            // entry, and the first is selected because the current size is not among them.
            QCOMPARE(resolutions()->count(), 19);
            QCOMPARE(resolutions()->itemText(18), QString("5M(2592*1944)"));
            QCOMPARE(resolutions()->currentIndex(), 0);
        }
    }

    void intervalsByDeviceType()
    {
        load(0, kCif, 0x1F, -300, 2);
        QCOMPARE(intervals()->count(), 128);
        // A negative rate is an interval in seconds, so -300 shows as 300 and choosing 3600 saves
        // -3600.
        QCOMPARE(intervals()->currentText(), QString("300"));
        intervals()->setCurrentIndex(intervals()->findText("3600"));
        m_page->onSaveConfig();
        QCOMPARE(m_saves, (QList<int>{41}));
        QCOMPARE(r0().fps, -3600);
        QCOMPARE(r0().quality, 5);
        QCOMPARE(r0().resolution, kCif);

        load(0, kCif, 0x1F, 2, 0);
        // Device type 0 gets a short list of its own. A positive rate counts pictures a second, so
        // 2 shows as an interval of 0.5.
        QCOMPARE(items(intervals()), (QStringList{"0.5", "1", "2", "3", "4", "5"}));
        QCOMPARE(intervals()->currentText(), QString("0.5"));
        intervals()->setCurrentIndex(intervals()->findText("3"));
        m_page->onSaveConfig();
        QCOMPARE(r0().fps, -3);
    }

    void aSaveNeedsALoadForTheBinding()
    {
        ConfigTarget.DeviceType = 2;
        // Showing the page again sets aside the load left by the previous test, so the first save
        // has nothing behind it.
        m_page->hide();
        m_page->show();
        m_page->onSaveConfig();
        QVERIFY(m_saves.isEmpty());
        // The answer is for channel 2 while channel 1 is bound, so it does not count as a load and
        // the save stays refused.
        feedRead(kDevice, 2, 41, m_page->configBuffer(), kEncodeLength, 1);
        m_page->onSaveConfig();
        QVERIFY(m_saves.isEmpty());
    }
};

LIVEVIEW_TEST(TestEncodePages);
LIVEVIEW_TEST(TestSnapShotPage);
#include "test_encode_pages.moc"
