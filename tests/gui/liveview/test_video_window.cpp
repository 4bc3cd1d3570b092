// Video windows: activation and button relays, the active border, messages and reset, the live
// window's selectors, the playback and tour kinds, and the grid tool bar.
#include "gui/app/Skin.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/liveview/VideoWindowKinds.h"
#include "tests/gui/liveview/LiveViewTest.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolButton>

namespace {

// Every signal of a window that names it, in the order they came.
class WindowLog : public QObject
{
public:
    // The window's render handle is read once here, and each signal's handle is compared with it:
    // "me" means that the signal carried this very window's handle. The log is the context object
    // of the connections, so they end when it is destroyed.
    explicit WindowLog(CVideoWidget* w)
    {
        const void* h = w->renderHandle();
        // Captures the handle by value. The slots below copy this lambda in turn, so they still
        // work after the constructor has returned.
        auto mine = [h](void* got) { return got == h ? QStringLiteral("me") : QStringLiteral("other"); };
        connect(w, &CVideoWidget::sig_activWnd, this, [=, this](void* g) { lines << "activate " + mine(g); });
        connect(w, &CVideoWidget::sig_OnMouseRightBtnClick, this,
                [=, this](void* g) { lines << "right " + mine(g); });
        connect(w, &CVideoWidget::sig_dbWndclick, this, [=, this](void* g) { lines << "double " + mine(g); });
        // The button type is logged as its number, so a click on the audio button reads "button 3
        // me".
        connect(w, &CVideoWidget::sig_OnBtnClick, this, [=, this](void* g, Btn_Type_EX t) {
            lines << QStringLiteral("button %1 ").arg(int(t)) + mine(g);
        });
        connect(w, &CVideoWidget::sig_ChangeFishMode, this,
                [=, this](void* g, int m) { lines << QStringLiteral("fish %1 ").arg(m) + mine(g); });
    }
    // Returns the lines and empties the log, so each comparison covers just what came since the
    // previous take. A forgotten take would leave old lines in the next check.
    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }
    QStringList lines;
};

} // namespace

// Each test builds its own windows, so they can run in any order. The program's style sheet is the
// one thing changed outside them, and the test that sets it puts it back.
class TestVideoWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { lvtest::quietOffscreenNotes(); }

    void mouseActionsNameTheWindow()
    {
        CMonitorWidget w(nullptr, 3, 6);
        w.show();
        w.resize(320, 240);
        WindowLog log(&w);
        QSubWidget* s = w.surface();
        // The events go to the surface, a child, while the log listens to the window: the test
        // covers the relay from one to the other. Press and release together must give a single
        // activation.
        QTest::mousePress(s, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseRelease(s, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(log.take(), QStringList({"activate me"}));
        QTest::mousePress(s, Qt::RightButton, {}, QPoint(50, 50));
        QTest::mouseRelease(s, Qt::RightButton, {}, QPoint(50, 50));
        QCOMPARE(log.take(), QStringList({"activate me", "right me"}));
        // QTest sends an ordinary press and release before the double click, so activation lines
        // come along with it. That is why this checks that the line is present and not the whole
        // list.
        QTest::mouseDClick(s, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(log.take().contains(QStringLiteral("double me")));
    }

    void buttonsActivateThenReport()
    {
        // This window is neither shown nor given video, yet its button getters must hand back
        // working buttons. click() needs no visible widget.
        CMonitorWidget w(nullptr, 0, 6);
        WindowLog log(&w);
        // Pairs each button with the number its signal must carry. The rows are not in number
        // order: close is 0, record 1, snapshot 2 and audio 3.
        const struct
        {
            QToolButton* button;
            int type;
        } cases[] = {
            {w.recordButton(), 1}, {w.closeButton(), 0}, {w.audioButton(), 3}, {w.snapshotButton(), 2}};
        for (const auto& c : cases) {
            c.button->click();
            QCOMPARE(log.take(), QStringList({"activate me", QStringLiteral("button %1 me").arg(c.type)}));
        }
        // The PTZ and colour buttons report through signals of their own. The log therefore sees
        // their two activations and no "button" line, and the spies count the clicks.
        QSignalSpy ptz(&w, &CMonitorWidget::sig_onPtzClicked);
        QSignalSpy colour(&w, &CVideoWidget::sig_colorBtnClicked);
        w.ptzButton()->click();
        w.colorButton()->click();
        QCOMPARE(log.take(), QStringList({"activate me", "activate me"}));
        QCOMPARE(ptz.count(), 1);
        QCOMPARE(colour.count(), 1);
    }

    void borderFollowsTheActiveFlag()
    {
        CMonitorWidget w(nullptr, 0, 6);
        w.show();
        w.resize(200, 150);
        const QColor active = skinColor(SkinColor_VideoWidgetSelected);
        const QColor inactive = skinColor(SkinColor_VideoWidgetUnSelected);
        // If the skin gave both states the same colour, the pixel checks below would pass whatever
        // the border did.
        QVERIFY(active != inactive);
        // The window is 200 by 150, so its last pixel is (199, 149). The other points are the
        // opposite corner and places halfway along the top and left edges. Widget and image
        // positions agree at a device pixel ratio of 1.
        const QPoint corners[] = {{0, 0}, {199, 149}, {100, 0}, {0, 75}};
        // grab() renders the window afresh on each call, so no paint event has to be waited for
        // after a change of state.
        for (const QPoint& p : corners)
            QCOMPARE(w.grab().toImage().pixelColor(p), inactive);
        w.OnActive(true, true);
        QVERIFY(w.isActive());
        for (const QPoint& p : corners)
            QCOMPARE(w.grab().toImage().pixelColor(p), active);
        w.OnActive(false, false);
        QCOMPARE(w.grab().toImage().pixelColor(QPoint(0, 0)), inactive);
    }

    void messagesAndReset()
    {
        CMonitorWidget w(nullptr, 0, 6);
        w.sendWndMessage(Msg_Title, 0, QStringLiteral("Gate 1"));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("Gate 1"));
        w.sendWndMessage(Msg_Text, 0, QStringLiteral("No video"));
        QCOMPARE(w.surface()->statusText(), QStringLiteral("No video"));
        // These three message types must leave both texts alone, even though they come with a text
        // and a value.
        for (int type : {0, 1, 2})
            w.sendWndMessage(WndMessage_type(type), 5, QStringLiteral("ignored"));
        QCOMPARE(w.titleLabel()->text(), QStringLiteral("Gate 1"));
        QCOMPARE(w.surface()->statusText(), QStringLiteral("No video"));

        // Sets bits at both ends of the tag: 7 + 33554432 = 33554439. The reset must bring back
        // neither half changed.
        w.setChannelTag(7 | (2 << 24));
        w.setMouseMode(2);
        // setChecked() changes the button without emitting clicked(), so this sets up a state and
        // does not act as a user's click.
        w.audioButton()->setChecked(true);
        w.recordButton()->setChecked(true);
        // Qt signals are public, so the test can emit this one on the window as an outside object
        // would. The reset clears the title, the mouse mode and the audio check, and keeps the
        // status text, the channel tag and the record check.
        emit w.sig_resetWnd();
        QCOMPARE(w.titleLabel()->text(), QString());
        QVERIFY(!w.surface()->isPtzMode() && !w.surface()->isRegionMode());
        QCOMPARE(w.surface()->statusText(), QStringLiteral("No video"));
        QCOMPARE(w.channelTag(), 7 | (2 << 24));
        QVERIFY(!w.audioButton()->isChecked());
        QVERIFY(w.recordButton()->isChecked());

        // Each button is driven to the opposite of what the reset left, so a signal that did
        // nothing would fail both checks.
        emit w.sig_setBtnCheck(Btn_Audio, true);
        emit w.sig_setBtnCheck(Btn_Record, false);
        QVERIFY(w.audioButton()->isChecked());
        QVERIFY(!w.recordButton()->isChecked());
    }

    void fishEyeSelector()
    {
        CMonitorWidget w(nullptr, 0, 6);
        w.show();
        w.resize(400, 200);
        WindowLog log(&w);
        // The second argument decides the list and its selected entry: 2 gives four entries with
        // "Ceil_2P" chosen, and 4 gives the single entry "Wall_P180". Filling the box must not be
        // reported as a choice, or setting a lens would look like a user's change.
        w.setFishEyeEnable(true, 2);
        QComboBox* box = w.fishEyeSelector();
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentText(), QStringLiteral("Ceil_2P"));
        QVERIFY(log.take().isEmpty());
        // A change of the index on a filled box is reported, activation first, then the new index:
        // "fish 0 me".
        box->setCurrentIndex(0);
        QCOMPARE(log.take(), QStringList({"activate me", "fish 0 me"}));

        w.setFishEyeEnable(true, 4);
        QCOMPARE(box->count(), 1);
        QCOMPARE(box->currentText(), QStringLiteral("Wall_P180"));
        // A number with no entries of its own empties the box but leaves it in place, whereas -1
        // hides it although the first argument is still true.
        w.setFishEyeEnable(true, 7);
        QCOMPARE(box->count(), 0);
        // isHidden() asks about the box itself. isVisible() would be false here in any case, since
        // no video has brought the strip out.
        QVERIFY(!box->isHidden());
        w.setFishEyeEnable(true, -1);
        QVERIFY(box->isHidden());
        QVERIFY(log.take().isEmpty());
    }

    // A strip box makes its list when it first opens, not with its window (sixteen windows are
    // made in one turn): the list then is the strip's, 80 wide, with the box's items.
    // Under a style sheet for the whole program, as the skin gives, too: its change of style and a
    // change of font reach every box as it is made and shown.
    void aStripBoxMakesItsListWhenItOpens_data()
    {
        QTest::addColumn<QString>("programSheet");
        QTest::newRow("no program sheet") << QString();
        QTest::newRow("program sheet")
            << QStringLiteral("QComboBox{color:rgb(1,2,3);} QWidget{font-size:11px;}");
    }

    void aStripBoxMakesItsListWhenItOpens()
    {
        QFETCH(QString, programSheet);
        const QString before = qApp->styleSheet();
        qApp->setStyleSheet(programSheet);
        // The sheet belongs to the whole program, and a failed check returns from the test early,
        // so a guard restores it. It is declared before the window and so runs after the window is
        // destroyed.
        const auto restore = qScopeGuard([&] { qApp->setStyleSheet(before); });
        CMonitorWidget w(nullptr, 0, 6);
        QFont bigger = w.font();
        bigger.setPixelSize(17);
        w.setFont(bigger); // a change of font before the box shows: its list takes it when made
        w.show();
        w.resize(400, 200);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QComboBox* box = w.proportionSelector();
        QCoreApplication::sendPostedEvents(); // polished, as the event loop does in the program
        box->ensurePolished();
        // These checks have to come before any call of view(), because QComboBox makes its list
        // and the list's frame on that call. findChild() searches all levels below the box.
        QVERIFY(!box->findChild<QAbstractItemView*>());
        QVERIFY(!box->findChild<QFrame*>());
        box->showPopup();
        auto* list = qobject_cast<QListView*>(box->view());
        QVERIFY(list);
        // The list sits inside a popup window of its own, so it is that window which has to be
        // waited for, not the monitor window.
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        QCOMPARE(list->width(), 80);
        QCOMPARE(list->model()->rowCount(), 4);
        QCOMPARE(list->model()->index(3, 0).data().toString(), QStringLiteral("16:9"));
        // Compared with the box and not with 17, because the row with a program sheet sets a font
        // size of its own.
        QCOMPARE(list->font().pixelSize(), box->font().pixelSize());
        box->hidePopup();
    }

    void proportionSelectorReports()
    {
        CMonitorWidget w(nullptr, 0, 6);
        QSignalSpy spy(&w, &CVideoWidget::sig_ChangeProtortion);
        // QComboBox signals a change only when the index really moves. A new box stands at "Auto"
        // and entry 3 is "16:9", so this gives exactly one signal.
        w.proportionSelector()->setCurrentIndex(3);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<void*>(), w.renderHandle());
        QCOMPARE(spy.at(0).at(1).toInt(), 3);
    }

    // The strip squeezes its boxes in a small window; the proportion box still shows its text
    // whole ("Auto", not "Autc").
    void theStripsBoxShowsItsTextWhole_data()
    {
        // The sizes are a 1280 by 720 area cut into 3, 4 and 5 columns and rows: 1280 / 3 gives
        // 426 and 720 / 3 gives 240, down to 256 by 144 for 5.
        QTest::addColumn<QSize>("window");
        QTest::newRow("nine-split cell") << QSize(426, 240);
        QTest::newRow("sixteen-split cell") << QSize(320, 180);
        QTest::newRow("twenty-five-split cell") << QSize(256, 144);
    }
    void theStripsBoxShowsItsTextWhole()
    {
        QFETCH(QSize, window);
        CMonitorWidget w(nullptr, 0, 6);
        w.show();
        w.resize(window);
        w.setSurfaceStatus(1);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QComboBox* box = w.proportionSelector();
        // Every entry is tried because their texts differ in width; one that fits says nothing of
        // the next.
        for (int index = 0; index < box->count(); ++index) {
            box->setCurrentIndex(index);
            // Lets pending layout and resize events run, so that the box is measured at its
            // settled size.
            QCoreApplication::processEvents();
            // Asks the style for the rectangle it leaves for the text, without the frame and
            // arrow. The box's full width would hide a cut letter.
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.currentText = box->currentText();
            const QRect field =
                box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            const int text = box->fontMetrics().horizontalAdvance(box->currentText());
            QVERIFY2(box->isVisible() && field.width() >= text,
                     qPrintable(QStringLiteral("%1: field %2, text %3")
                                    .arg(box->currentText())
                                    .arg(field.width())
                                    .arg(text)));
        }
        // The title gives way first: a long name ends in "…", not in a cut letter.
        w.setWndTitle(QStringLiteral("Lobby NVR - 1"));
        QCoreApplication::processEvents();
        // fullText() keeps the name as it was set, while text() is what the label shows now,
        // shortened if need be. The shown text must fit the label's inner width.
        CElidedLabel* title = w.titleLabel();
        QCOMPARE(title->fullText(), QStringLiteral("Lobby NVR - 1"));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->contentsRect().width());
    }

    // The title reads light on the strip's dark ground by the strip's style sheet, with none of
    // its own.
    void theTitleTakesTheStripsLook()
    {
        CMonitorWidget w(nullptr, 0, 6);
        w.show();
        w.resize(320, 240);
        w.setSurfaceStatus(1);
        w.setWndTitle(QStringLiteral("Gate - 2"));
        CElidedLabel* title = w.titleLabel();
        QVERIFY(title->isVisible());
        QVERIFY(title->styleSheet().isEmpty());
        // A style sheet's colours reach the palette when the widget is polished. Without this the
        // check below could read the palette from before the sheet.
        title->ensurePolished();
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(Qt::white));
        QVERIFY(!title->autoFillBackground());
    }

    void liveStripFollowsTheVideo()
    {
        CMonitorWidget w(nullptr, 0, 6);
        w.show();
        w.resize(320, 240);
        QVERIFY(!w.toolBarStrip()->isVisible());
        w.setSurfaceStatus(1);
        QVERIFY(w.toolBarStrip()->isVisible());
        w.hide();
        QVERIFY(!w.toolBarStrip()->isHidden()); // hiding a live window leaves its strip as it was
        w.show();
        QVERIFY(w.toolBarStrip()->isVisible());
        // With the video gone, hiding and showing the window again must not bring the strip back,
        // unlike the round above with video.
        w.setSurfaceStatus(0);
        w.hide();
        w.show();
        QVERIFY(!w.toolBarStrip()->isVisible());
        // The strip is 4 pixels narrower than the 320-pixel window, and has this width even while
        // it is not visible.
        QCOMPARE(w.toolBarStrip()->width(), 316);
    }

    // A window that never plays makes no strip widgets; what was set meanwhile shows when they are
    // made, and making them sends no selector change.
    void stripWidgetsAreMadeWhenTheStripFirstShows()
    {
        CMonitorWidget w(nullptr, 0, 6);
        w.show();
        w.resize(400, 240);
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        WindowLog log(&w);
        QSignalSpy proportion(&w, &CVideoWidget::sig_ChangeProtortion);
        // From here to the status change each call touches something a strip widget would show.
        // None of them may make the widgets; the window has to remember the values itself.
        emit w.sig_setBtnCheck(Btn_Record, true);
        w.setFishEyeEnable(true, 2);
        emit w.surface()->sig_setText(QStringLiteral("Rec"));
        w.sendWndMessage(Msg_Title, 0, QStringLiteral("Lobby - 1"));
        w.OnActive(true, true);
        w.setSurfaceStatus(0);
        // hasStripWidgets() is asked first because, as other tests rely on, the getters hand back
        // widgets even for a window without video. Calling one here would spoil the check.
        QVERIFY(!w.hasStripWidgets());
        QVERIFY(w.toolBarStrip()->findChildren<QWidget*>().isEmpty());

        w.setSurfaceStatus(1);
        QVERIFY(w.hasStripWidgets());
        QVERIFY(w.toolBarStrip()->isVisible());
        // Shown with the strip at once, not at a later turn of the event loop.
        for (QWidget* shown : std::initializer_list<QWidget*>{
                 w.recordButton(), w.snapshotButton(), w.audioButton(), w.ptzButton(), w.colorButton(),
                 w.closeButton(), w.proportionSelector(), w.fishEyeSelector(), w.statusLabel()})
            QVERIFY(shown->isVisible());
        QCOMPARE(w.toolBarStrip()->findChildren<QToolButton*>().size(), 6);
        QCOMPARE(w.toolBarStrip()->findChildren<QLabel*>().size(), 2);
        QVERIFY(w.recordButton()->isChecked());
        QVERIFY(!w.audioButton()->isChecked());
        QCOMPARE(w.fishEyeSelector()->count(), 4);
        QCOMPARE(w.fishEyeSelector()->currentText(), QStringLiteral("Ceil_2P"));
        QCOMPARE(w.proportionSelector()->currentText(), QStringLiteral("Auto"));
        QCOMPARE(w.statusLabel()->text(), QStringLiteral("Rec"));
        // Putting back the record check and the fish-eye entry must not look like user action, so
        // neither the log nor the spy may have seen anything.
        QVERIFY(log.take().isEmpty());
        QCOMPARE(proportion.count(), 0);
        QCOMPARE(w.titleLabel()->fullText(), QStringLiteral("Lobby - 1"));
        QVERIFY(w.titleLabel()->isVisible());
        // In the strip's order: the title first.
        QVERIFY(w.titleLabel()->x() < w.statusLabel()->x());
        QVERIFY(w.statusLabel()->x() < w.fishEyeSelector()->x());
        QVERIFY(w.fishEyeSelector()->x() < w.proportionSelector()->x());
        QVERIFY(w.proportionSelector()->x() < w.recordButton()->x());
        QVERIFY(w.colorButton()->x() < w.closeButton()->x());
        // right() is the last pixel inside the geometry (x + width - 1), so being less than the
        // strip's width means that the button fits whole.
        QVERIFY(w.closeButton()->geometry().right() < w.toolBarStrip()->width());
    }

    // The widgets go when the video closes, even by their own Close click, and come back as the
    // user and the window left them.
    void stripWidgetsGoWithTheVideoAndComeBackAsTheyWere()
    {
        CMonitorWidget w(nullptr, 0, 6);
        w.show();
        w.resize(400, 240);
        w.setSurfaceStatus(1);
        WindowLog log(&w);
        QSignalSpy proportion(&w, &CVideoWidget::sig_ChangeProtortion);
        // Entry 2 is "4:3", which is looked for again once the widgets have been remade.
        w.proportionSelector()->setCurrentIndex(2);
        w.recordButton()->setChecked(true);
        emit w.sig_setBtnCheck(Btn_Audio, true);
        w.setFishEyeEnable(true, 4);
        QCOMPARE(proportion.count(), 1);

        // The grid closes the video while the click is delivered.
        connect(&w, &CVideoWidget::sig_OnBtnClick, &w, [&w](void*, Btn_Type_EX type) {
            if (type == Btn_Stop)
                w.setSurfaceStatus(0);
        });
        // The cache key identifies an icon's shared data, so equal keys later prove that the
        // picture was reused and not drawn again. It is read before this button goes.
        const qint64 recordPicture = w.recordButton()->icon().cacheKey();
        // A QPointer turns null when its object is destroyed, so it can be asked safely about a
        // button that may be gone.
        QPointer<QToolButton> close = w.closeButton();
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!w.hasStripWidgets());
        QVERIFY(!w.toolBarStrip()->isVisible());
        // The button cannot be destroyed while its own click is still being delivered, so its
        // deletion is posted. No event loop runs in this test to carry that out, so it is forced
        // here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(close.isNull());
        QVERIFY(w.toolBarStrip()->findChildren<QWidget*>().isEmpty());

        // Changed while there are no widgets: the reset unchecks Audio, another lens.
        emit w.sig_resetWnd();
        w.setFishEyeEnable(true, 0);
        w.setWndTitle(QStringLiteral("Gate - 2"));
        QVERIFY(!w.hasStripWidgets());
        QVERIFY(w.toolBarStrip()->findChildren<QWidget*>().isEmpty());
        // Drops the lines from the close click and the changes before it, so that the later check
        // covers just the remaking of the widgets.
        log.take();

        w.setSurfaceStatus(1);
        QVERIFY(w.hasStripWidgets());
        QCOMPARE(w.proportionSelector()->currentText(), QStringLiteral("4:3"));
        // Record was checked on a widget that no longer exists and survives the reset, while Audio
        // was unchecked by the reset when it had no button to uncheck.
        QVERIFY(w.recordButton()->isChecked());
        QVERIFY(!w.audioButton()->isChecked());
        QCOMPARE(w.fishEyeSelector()->count(), 4);
        QCOMPARE(w.fishEyeSelector()->currentText(), QStringLiteral("Ceil_1O+3R"));
        QVERIFY(w.fishEyeSelector()->isVisible());
        // No status text was ever set in this window, so its label stays out of the strip.
        QVERIFY(!w.statusLabel()->isVisible());
        QVERIFY(w.titleLabel()->isVisible());
        QCOMPARE(w.titleLabel()->fullText(), QStringLiteral("Gate - 2"));
        QCOMPARE(proportion.count(), 1);
        QVERIFY(log.take().isEmpty());
        // Every strip paints the one set of pictures, this window's again and another's.
        QCOMPARE(w.recordButton()->icon().cacheKey(), recordPicture);
        CMonitorWidget other(nullptr, 1, 6);
        QCOMPARE(other.recordButton()->icon().cacheKey(), recordPicture);
        QVERIFY(other.closeButton()->icon().cacheKey() != recordPicture);
        // The new widgets report as the first ones did.
        w.fishEyeSelector()->setCurrentIndex(3);
        w.audioButton()->click();
        QCOMPARE(log.take(), QStringList({"activate me", "fish 3 me", "activate me", "button 3 me"}));
    }

    void playbackWindowShowsOnlyThePicture()
    {
        CPlayViewWidget w(nullptr, 0);
        w.show();
        w.resize(320, 240);
        w.setSurfaceStatus(1);
        QCOMPARE(w.toolBarStrip()->height(), 0);
        // The frame fills the surface, inside the 1-pixel margin.
        QCOMPARE(w.renderFrame()->geometry(), QRect(QPoint(0, 0), w.surface()->size()));
        // A second size shows that the frame follows the surface and was not just placed well the
        // first time.
        w.resize(500, 300);
        QCOMPARE(w.toolBarStrip()->height(), 0);
        QCOMPARE(w.renderFrame()->geometry(), QRect(QPoint(0, 0), w.surface()->size()));

        // Speed and position have no visible result to compare here; the title sent after them
        // must still come through.
        w.sendWndMessage(Msg_PlaySpeed, 1024, QString());
        w.sendWndMessage(Msg_PlayPos, 500, QString());
        w.sendWndMessage(Msg_Title, 0, QStringLiteral("Playback 1"));
        // The strip is out of sight here: the title is kept whole for when it shows.
        QCOMPARE(w.titleLabel()->fullText(), QStringLiteral("Playback 1"));
    }

    // A playback grid's windows make their render frames' windows and none for their strips,
    // which show nothing there.
    void playbackWindowsMakeNoWindowForTheirStrips()
    {
        CVideoWnd grid;
        grid.init(2, 64, 6);
        grid.SetShowWndNum(4);
        grid.resize(400, 300);
        grid.show();
        for (int i = 0; i < 4; ++i) {
            CVideoWidget* w = grid.widgetByWnd(grid.wndAt(i));
            // internalWinId() reports a native window if there is one. winId() would create it,
            // and the check on the strip could then never hold.
            QVERIFY(w && w->renderFrame()->internalWinId());
            QVERIFY(!w->toolBarStrip()->internalWinId());
        }
        // Active and playing, the window still shows its whole picture.
        CVideoWidget* first = grid.widgetByWnd(grid.wndAt(0));
        // The press takes the whole path from the surface to the window's active flag, with no
        // direct call of OnActive().
        QTest::mousePress(first->surface(), Qt::LeftButton, {}, QPoint(10, 10));
        QTest::mouseRelease(first->surface(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(first->isActive());
        first->setSurfaceStatus(1);
        QCOMPARE(first->toolBarStrip()->height(), 0);
        QCOMPARE(first->renderFrame()->geometry(), QRect(QPoint(0, 0), first->surface()->size()));
    }

    void tourWindowsShowTheStripOnlyWhileActive()
    {
        CVideoWnd grid;
        grid.init(5, 64, 6);
        grid.SetShowWndNum(4);
        grid.show();
        grid.resize(400, 300);
        // The cast gives null for any other kind of window, so the check below also proves that
        // init() with 5 makes tour windows.
        auto* first = qobject_cast<CTourViewWidget*>(grid.widgetByWnd(grid.wndAt(0)));
        auto* second = qobject_cast<CTourViewWidget*>(grid.widgetByWnd(grid.wndAt(1)));
        QVERIFY(first && second);
        grid.slot_setActiveWnd(first->renderHandle());
        QVERIFY(first->toolBarStrip()->isVisible());
        // Activating the second window must take the strip from the first, so that one strip at
        // most shows between the two.
        grid.slot_setActiveWnd(second->renderHandle());
        QVERIFY(!first->toolBarStrip()->isVisible());
        QVERIFY(second->toolBarStrip()->isVisible());

        // The close button activates its window before it reports button 0.
        QStringList order;
        connect(&grid, &CVideoWnd::sig_activeWnd, &grid,
                [&](void* h) { order << (h == first->renderHandle() ? "active first" : "active other"); });
        connect(&grid, &CVideoWnd::wndBtnClicked, &grid, [&](void* h, Btn_Type_EX t) {
            order << QStringLiteral("button %1 %2")
                         .arg(int(t))
                         .arg(h == first->renderHandle() ? "first" : "other");
        });
        first->closeButton()->click();
        QCOMPARE(order, QStringList({"active first", "button 0 first"}));
    }

    void gridToolBar()
    {
        CMonitorToolBar bar(nullptr);
        QSignalSpy pages(&bar, &CMonitorToolBar::changePageNum);
        QSignalSpy buttons(&bar, &CMonitorToolBar::wndBtnClicked);
        // The argument is a number of windows, not a button's index: 9 checks split button 4, and
        // 4 checks split button 1. Counts such as 25 and 36 are actions in the "more" menu.
        bar.SetShowWndNo(9);
        QVERIFY(bar.splitButton(4)->isChecked());
        bar.SetShowWndNo(25);
        QVERIFY(bar.moreAction(25)->isChecked());
        // A count from the menu has to release the split button checked before, or two layouts
        // would appear chosen at once.
        QVERIFY(!bar.splitButton(4)->isChecked());
        bar.SetShowWndNo(4);
        QVERIFY(bar.splitButton(1)->isChecked());
        QCOMPARE(bar.currentSplitButton(), bar.splitButton(1));

        bar.splitButton(5)->click();
        bar.moreAction(36)->trigger();
        // The spy has been listening since before the three SetShowWndNo() calls, so a count of 2
        // also shows that those calls emit nothing. Only the click and the menu action do, with 16
        // and 36.
        QCOMPARE(pages.count(), 2);
        QCOMPARE(pages.at(0).at(0).toInt(), 16);
        QCOMPARE(pages.at(1).at(0).toInt(), 36);

        bar.stopButton()->click();
        bar.captureButton()->click();
        bar.recordButton()->click();
        bar.audioButton()->click(); // connected to nothing
        // Four buttons were clicked and three reports came: the audio click adds none.
        QCOMPARE(buttons.count(), 3);
        QCOMPARE(buttons.at(0).at(0).value<Btn_Type_EX>(), Btn_Stop);
        QCOMPARE(buttons.at(1).at(0).value<Btn_Type_EX>(), Btn_Capture);
        QCOMPARE(buttons.at(2).at(0).value<Btn_Type_EX>(), Btn_Record);

        // The state is 0 for unchecked and 1 for checked, and reaches the audio button too,
        // although its click is not reported.
        bar.setWndBtnState(Btn_Record, 0);
        bar.setWndBtnState(Btn_Audio, 1);
        QVERIFY(!bar.recordButton()->isChecked());
        QVERIFY(bar.audioButton()->isChecked());
        // Disables the buttons that act on a window, the audio menu's included, while the split
        // buttons stay usable so that the layout can still be changed.
        bar.setWndButtonsEnabled(false);
        for (QToolButton* b : {bar.stopButton(), bar.captureButton(), bar.recordButton(), bar.audioButton(),
                               bar.audioMenuButton()})
            QVERIFY(!b->isEnabled());
        QVERIFY(bar.splitButton(0)->isEnabled());
    }
};

LIVEVIEW_TEST(TestVideoWindow);
#include "test_video_window.moc"
