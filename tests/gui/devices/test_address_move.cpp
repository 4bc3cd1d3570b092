// The automatic IP correction on the demo world: "Moved Camera" no longer answers at 127.0.0.17;
// the first address after it that nothing answers at, 127.0.0.18, belongs to "Spare Camera", which
// is switched off and still in the list. Turned on from the device manager page, the correction
// moves the camera past every held address and the client log says where it went.
#include "gui/app/GlobalLogic.h"
#include "gui/app/ModelManager.h"
#include "gui/app/SqlLogManager.h"
#include "gui/devices/CDeviceManagerWidget.h"
#include "gui/logs/CLogInfoClient.h"
#include "platform/devsim/DevSim.h"
#include "tests/gui/devices/DevicesTest.h"

#include <QCheckBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>

using namespace devicestest;

class TestAddressMove : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        useShortSearch();
        // The program opens the user's log store after the login.
        CSqlLogManager::instance()->open();
    }
    void init() { pagetest::reset(); }

    void theMovedCameraGetsAnAddressNoDeviceHolds()
    {
        CGlobalLogic* logic = CGlobalLogic::instance();
        // The spare camera was added while it was on.
        const long spare =
            logic->addDevice(0, 0, QStringLiteral("127.0.0.18"), 34567, QString(), QStringLiteral("admin"),
                             QString(), QStringLiteral("Spare Camera"), 0);
        QVERIFY(spare > 0);

        CDeviceManagerWidget page;
        page.show();
        QVERIFY(searchOnce(page));
        const int found = rowWith(lanModel(), ModelRole::Address, QStringLiteral("127.0.0.17"));
        QVERIFY(found >= 0);
        page.onSelectAllSearchDevices(0);
        lanModel()->item(found, 0)->setCheckState(Qt::Checked);
        QTest::mouseClick(page.addButton(), Qt::LeftButton);
        const auto movedRow = [] {
            return rowWith(deviceModel(), ModelRole::CloudId, QStringLiteral("MovedCamera"));
        };
        QVERIFY(pagetest::waitUntil([&] { return movedRow() >= 0; }));
        const long moved = long(deviceModel()->item(movedRow(), 0)->data(ModelRole::Id).toLongLong());
        const auto addressOf = [&] {
            const int row = movedRow();
            return row < 0 ? QString() : deviceModel()->item(row, 0)->data(ModelRole::Address).toString();
        };
        QCOMPARE(addressOf(), QStringLiteral("127.0.0.17"));

        // The operator turns the correction on.
        // On its box: the row is wider than its text, and a press beyond the text toggles nothing.
        QCheckBox* box = page.autoModifyIpBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(box->isChecked());
        QVERIFY2(pagetest::waitUntil([&] { return addressOf() != QLatin1String("127.0.0.17"); }, 60000),
                 qPrintable(addressOf()));
        // 127.0.0.18 is the spare camera's: the camera goes to the next address nobody holds.
        QCOMPARE(addressOf(), QStringLiteral("127.0.0.19"));
        QCOMPARE(QString::fromStdString(devsim::World::instance().device(7)->address),
                 QStringLiteral("127.0.0.19"));
        QCOMPARE(QString::fromStdString(devsim::World::instance().device(8)->address),
                 QStringLiteral("127.0.0.18"));
        Pelko_DeviceInfo record;
        initDeviceInfo(&record);
        QVERIFY(logic->getDeviceInfo(spare, &record) >= 1);
        QCOMPARE(QString::fromLatin1(record.Address), QStringLiteral("127.0.0.18"));
        QVERIFY(logic->getDeviceInfo(moved, &record) >= 1);
        const QString name = QString::fromLocal8Bit(record.Name);

        // The client log has the move, with the device and both addresses.
        CLogInfoClient log;
        log.show();
        // The record is written on the log store's thread; the page shows what is there when asked.
        const auto modifyIpRow = [&] {
            for (int r = 0; r < log.model()->rowCount(); ++r) {
                if (log.model()->index(r, 3).data().toString() == QLatin1String("Modify IP"))
                    return r;
            }
            return -1;
        };
        bool shown = false;
        for (int asked = 0; asked < 20 && !shown; ++asked) {
            QTest::mouseClick(log.searchButton(), Qt::LeftButton);
            shown = pagetest::waitUntil([&] { return modifyIpRow() >= 0; }, 1000);
        }
        QVERIFY(shown);
        const int row = modifyIpRow();
        QCOMPARE(log.model()->index(row, 4).data().toString(), name);
        QCOMPARE(log.model()->index(row, 6).data().toString(),
                 name + QStringLiteral(": 127.0.0.17 -> 127.0.0.19"));
    }
};

PAGE_TEST(TestAddressMove);

#include "test_address_move.moc"
