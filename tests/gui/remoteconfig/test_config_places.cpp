// The configuration window's function buttons on a desktop, at the page sizes the main window
// gives it: devices of different abilities are chosen with a user's clicks in the tree, and every
// button keeps its place, whole, so that a click where a button was opens that button's page.
#include "gui/app/ModelManager.h"
#include "gui/liveview/CDeviceTreeWidget.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/widgets/CButtonPanel.h"
#include "tests/gui/remoteconfig/ConfigWorld.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/support/DesktopInput.h"

#include <QAbstractButton>
#include <QMap>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

using namespace rctest;
using namespace configworld;

namespace {

constexpr int kCodes[] = {29, 17, 18, 20, 33, 19, 32, 31, 30, 22, 23, 24, 25, 26, 27, 28};
constexpr int kEncodeConfig = 18;

QAbstractButton* functionButton(CDeviceConfigWidget* w, int code)
{
    for (int group : {CDeviceConfigPanel::GroupGeneral, CDeviceConfigPanel::GroupAlarm,
                      CDeviceConfigPanel::GroupStorage}) {
        if (QAbstractButton* button = w->panel()->group(group)->button(code))
            return button;
    }
    return nullptr;
}

// The tree's row of the device, or of its channel.
QModelIndex treeRow(long device, int channel)
{
    QStandardItem* item = CModelManager::instance()->findDeviceItem(MODEL_DEVICE_TREE, device);
    if (item && channel >= 0)
        item = item->child(channel);
    return item ? item->index() : QModelIndex();
}

// A user's click on the row of the tree; true once the panel has the device's abilities and
// offers its buttons.
bool chooseInTree(CDeviceConfigWidget* w, long device, int channel, int boundChannel)
{
    QTreeView* view = w->tree()->tree()->view();
    const QModelIndex row = treeRow(device, channel);
    if (!row.isValid())
        return false;
    // The window shown and laid out as the server has it, then the row's place in it.
    if (!pelko::test::seenOnServer(view->viewport(), view->viewport()->rect().center()))
        return false;
    view->scrollTo(row);
    QSignalSpy abilities(w, &CDeviceConfigWidget::updateConfig);
    if (!pelko::test::clickOnScreen(view->viewport(), view->visualRect(row).center()))
        return false;
    return pagetest::waitUntil([&] {
        bool answered = false;
        for (const QVariantList& args : abilities)
            answered = answered || (args.at(0).toInt() == 0 && args.at(1).toLongLong() == device &&
                                    args.at(2).toInt() == boundChannel);
        return answered && w->boundDevice() == device && w->boundChannel() == boundChannel &&
               w->panel()->isEnabled() && enabledGroups(w) == 3;
    });
}

// Where each shown button is in the window, and whether its text shows whole within the part of
// the page the user sees.
QMap<int, QRect> shownPlaces(CDeviceConfigWidget* w, QStringList* cut)
{
    QMap<int, QRect> places;
    auto* scroll = w->panel()->findChild<QScrollArea*>();
    for (int code : kCodes) {
        QAbstractButton* button = functionButton(w, code);
        if (!button || button->isHidden())
            continue;
        const QRect place(button->mapTo(w, QPoint(0, 0)), button->size());
        places.insert(code, place);
        const QString text = button->text();
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (button->fontMetrics().horizontalAdvance(line) > button->width())
                *cut << text;
        }
        // Nothing of the button lies beside the part the page shows (its rows scroll).
        const QRect seen(scroll->viewport()->mapTo(w, QPoint(0, 0)), scroll->viewport()->size());
        if (place.left() < seen.left() || place.right() > seen.right())
            *cut << text;
    }
    return places;
}

} // namespace

class TestConfigPanelPlaces : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { pagetest::reset(); }
    // The window stays open from one size to the next, as a user resizes it.
    void init() { window()->onReturnMainPanel(); }
    void cleanupTestCase() { dropWindow(); }

    void buttonsKeepTheirPlaces_data()
    {
        QTest::addColumn<QSize>("page");
        // The main window's page: its width, its height below the tab strip and above the licence.
        QTest::newRow("default window 1080x720") << QSize(1080, 630);
        QTest::newRow("full screen 1920x1080") << QSize(1920, 990);
    }
    void buttonsKeepTheirPlaces()
    {
        QFETCH(QSize, page);
        CDeviceConfigWidget* w = window();
        w->resize(page);
        w->show();
        QVERIFY(pagetest::waitUntil([&] { return w->size() == page; }));

        // The one-channel camera offers "Encode Config" among its device-wide functions.
        QVERIFY(chooseInTree(w, gate(), -1, 0));
        QAbstractButton* encode = functionButton(w, kEncodeConfig);
        QVERIFY(encode && !encode->isHidden());
        const QPoint encodeAt = encode->mapTo(w, encode->rect().center());

        // The recorder's first channel offers it with other functions: a click where it was
        // opens it.
        QVERIFY(chooseInTree(w, lobby(), 0, 0));
        QVERIFY(pelko::test::clickOnScreen(w, encodeAt));
        QVERIFY(pagetest::waitUntil([&] { return w->currentPage() != w->panel(); }));
        QVERIFY2(w->currentPage() == w->page(kEncodeConfig), w->currentPage()->metaObject()->className());
        w->onReturnMainPanel();

        // Devices and channels of other abilities: every button, where shown, is in one place,
        // with its text whole.
        const struct
        {
            long device;
            int channel;
            int bound;
        } choices[] = {
            {gate(), -1, 0}, {lobby(), -1, -1}, {lobby(), 0, 0}, {yard(), -1, 0}, {lobby(), -1, -1}};
        QMap<int, QRect> places;
        for (const auto& choice : choices) {
            QVERIFY(chooseInTree(w, choice.device, choice.channel, choice.bound));
            QStringList cut;
            const QMap<int, QRect> shown = shownPlaces(w, &cut);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
            QVERIFY(!shown.isEmpty());
            for (auto it = shown.begin(); it != shown.end(); ++it) {
                const QRect first = places.value(it.key(), it.value());
                QVERIFY2(first == it.value(), qPrintable(QStringLiteral("button %1 at %2,%3, before at %4,%5")
                                                             .arg(it.key())
                                                             .arg(it.value().x())
                                                             .arg(it.value().y())
                                                             .arg(first.x())
                                                             .arg(first.y())));
                places.insert(it.key(), it.value());
            }
        }
        // Every function was seen somewhere.
        QCOMPARE(places.size(), int(std::size(kCodes)));
    }
};
PAGE_TEST(TestConfigPanelPlaces);

#include "test_config_places.moc"
