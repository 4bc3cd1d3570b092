// The configuration pages' number fields on the real library: no number above a field's limit
// reaches the device. Typing past the limit is refused key by key, and a number below the bottom
// is refused at Apply with the field named.
#include "gui/app/FuncWidgetManager.h"
#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/ConfigPages.h"
#include "gui/remoteconfig/network/CNetworkConfig.h"
#include "tests/gui/remoteconfig/ConfigWorld.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"
#include "tests/gui/remoteconfig/WindowClicks.h"

#include <QCheckBox>

using namespace rctest;
using namespace configworld;
using namespace windowclicks;

class TestNumberFields : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        pagetest::reset();
        clearToast();
    }
    void cleanupTestCase()
    {
        dropWindow();
        CFuncWidgetManager::releaseInstance();
    }

    void noNumberAboveItsLimitReachesTheDevice()
    {
        const struct
        {
            int group;
            int code;
            int tab; // a row of the network page, or -1
            const char* field;
            const char* name; // as the refusal names it
            int bottom;
            int top;
            const char* keys;
            const char* kept;  // what the field holds after the keys
            const char* saved; // the toast of the page's save
        } rows[] = {
            {3, 29, -1, "lineEditStandbyTime", "Standby Time", 0, 60, "99", "9",
             "System Save Config Success"},
            {3, 17, CNetworkConfig::RowCloud, "lineEditMTU", "MTU", 0, 65535, "99999", "9999",
             "Cloud Save Config Success"},
            {3, 17, CNetworkConfig::RowDAS, "lineEditServerPort", "Server Port", 0, 65535, "70000", "7000",
             "DAS Save Config Success"},
            {3, 17, CNetworkConfig::RowFTP, "lineEditMaxFileLen", "Max File Len", 1, 65535, "99999", "9999",
             "FTP Save Config Success"},
            {3, 17, CNetworkConfig::RowEmail, "lineEditSMTPPort", "Port", 0, 65535, "99999", "9999",
             "Email Save Config Success"},
        };
        CDeviceConfigWidget* w = window();
        QVERIFY(bindAndWait(w, lobby(), -1));
        for (const auto& row : rows) {
            const QByteArray what = QByteArray(row.field) + " of function " + QByteArray::number(row.code);
            QWidget* shown = openFunction(w, row.group, row.code);
            QVERIFY2(shown, what.constData());
            auto* page = qobject_cast<CConfigPageBase*>(shown);
            if (row.tab >= 0) {
                auto* network = qobject_cast<CNetworkConfig*>(shown);
                QVERIFY(network);
                page = network->page(row.tab);
                QVERIFY2(chooseTab(shown, page), what.constData());
            }
            QVERIFY2(page && waitRecord(page), what.constData());
            auto* edit = page->findChild<QLineEdit*>(row.field);
            QVERIFY2(edit, what.constData());
            // A service switched off keeps its fields off: the user switches it on first.
            if (!edit->isEnabled()) {
                for (QCheckBox* box : page->findChildren<QCheckBox*>()) {
                    if (box->objectName().startsWith(QLatin1String("checkBoxEnab")) && !box->isChecked()) {
                        box->setFocus();
                        QTest::keyClick(box, Qt::Key_Space);
                    }
                }
            }
            QVERIFY2(edit->isEnabled(), what.constData());

            // The key that would pass the limit is refused.
            typeInto(edit, QString::fromLatin1(row.keys));
            QCOMPARE(edit->text(), QString::fromLatin1(row.kept));

            // A number below the bottom, which keys can type on the way to a number, is refused at
            // Apply, named.
            QAbstractButton* apply = applyButton(shown);
            QVERIFY2(apply, what.constData());
            if (row.bottom > 0) {
                typeInto(edit, QString::number(row.bottom - 1));
                clearToast();
                pagetest::toasts().clear();
                QTest::mouseClick(apply, Qt::LeftButton);
                const QString refusal = QStringLiteral("%1 must be a number from %2 to %3")
                                            .arg(QLatin1String(row.name))
                                            .arg(row.bottom)
                                            .arg(row.top);
                QVERIFY2(pagetest::waitUntil([&] { return pagetest::toasts().contains(refusal); }),
                         qPrintable(what + ": " + pagetest::toasts().all().join(" | ")));
                QVERIFY(!pagetest::toasts().contains(row.saved));
            }

            // What was typed goes out, and comes back from the device.
            typeInto(edit, QString::fromLatin1(row.keys));
            pagetest::toasts().clear();
            QTest::mouseClick(apply, Qt::LeftButton);
            QVERIFY2(pagetest::waitUntil([&] { return pagetest::toasts().contains(row.saved); }),
                     qPrintable(what + ": " + pagetest::toasts().all().join(" | ")));
            w->onReturnMainPanel();
            shown = openFunction(w, row.group, row.code);
            QVERIFY(shown);
            if (row.tab >= 0)
                QVERIFY(chooseTab(shown, page));
            QVERIFY(waitRecord(page));
            QCOMPARE(edit->text(), QString::fromLatin1(row.kept));
        }
    }
};

PAGE_TEST(TestNumberFields);
#include "test_number_fields.moc"
