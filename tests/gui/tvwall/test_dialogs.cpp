// The name dialog, the digital-channel form, the scheme bar, the two delegates and the preview's
// hidden controls, each built directly.
#include "TvWallTest.h"
#include "gui/app/Skin.h"
#include "gui/liveview/CMonitorWidget.h"
#include "gui/liveview/CVideoWnd.h"
#include "gui/tvwall/CDecCofingPanel.h"
#include "gui/tvwall/CDecoderDisplayBox.h"
#include "gui/tvwall/CXmlDecoderPreProgramManager.h"
#include "gui/tvwall/TvWallDialogs.h"
#include "tests/support/PageTest.h"
#include "tools/screens/ScreenCheck.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

// Exercises the small TV-wall widgets directly, with no decoder behind them. QTest runs each
// private slot as its own case, and the widgets are locals, so no case depends on another's
// widgets. Where a call opens a modal box or dialog, the answer is registered before that call,
// because the call does not return until the dialog closes.
class TestTvWallDialogs : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before each test function and also before each data row, so the reset comes
    // between rows too.
    void init() { pagetest::reset(); }

    void theNameDialogDropsCharactersAFileNameCannotHold()
    {
        CInputDialog dialog;
        dialog.show();
        // Simulated keys belong in a focused field, and focus needs an active window. Activation
        // may arrive late, so the focus check below retries.
        QApplication::setActiveWindow(&dialog);
        dialog.lineEdit()->setFocus();
        QTRY_VERIFY(dialog.lineEdit()->hasFocus());
        // The nine characters between a and b are dropped one key at a time, while the blank
        // before c stays: the result is "ab c".
        QTest::keyClicks(dialog.lineEdit(), QStringLiteral("a\"*/:<>?\\|b c"));
        QCOMPARE(dialog.lineEdit()->text(), QStringLiteral("ab c"));
        // Pasted text is not filtered.
        dialog.lineEdit()->insert(QStringLiteral(":/"));
        QCOMPARE(dialog.lineEdit()->text(), QStringLiteral("ab c:/"));
    }

    // QTest pairs this table with the test of the same name without _data. The warning column also
    // decides the expected result: empty text means that the name is accepted.
    void theNameDialogRefusesEmptyAndTakenNames_data()
    {
        QTest::addColumn<bool>("owned");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning"); // empty: accepted
        QTest::newRow("empty") << true << QString() << QStringLiteral("Scheme name can't be empty");
        QTest::newRow("taken") << true << QStringLiteral("Lobby wall")
                               << QStringLiteral("Scheme name has existing");
        // The comparison is case-sensitive, so "lobby wall" does not collide with the stored
        // "Lobby wall".
        QTest::newRow("case variant") << true << QStringLiteral("lobby wall") << QString();
        // Names are not trimmed before the empty check: three blanks count as a name.
        QTest::newRow("blanks only") << true << QStringLiteral("   ") << QString();
        // The page still holds "Lobby wall" here, but a dialog without an owner does not check
        // against it. The empty check needs no owner, as the next row shows.
        QTest::newRow("no owner, taken elsewhere") << false << QStringLiteral("Lobby wall") << QString();
        QTest::newRow("no owner, empty")
            << false << QString() << QStringLiteral("Scheme name can't be empty");
    }
    void theNameDialogRefusesEmptyAndTakenNames()
    {
        QFETCH(bool, owned);
        QFETCH(QString, name);
        QFETCH(QString, warning);
        CDecCofingPanel page;
        QVERIFY(page.store()->addPreProgram(QStringLiteral("Lobby wall")));
        CInputDialog dialog;
        dialog.setOwner(owned ? &page : nullptr);
        dialog.lineEdit()->setText(name);
        QString seen;
        // The answer is registered only for rows that expect a box; accepted names must pass
        // without one.
        if (!warning.isEmpty())
            pagetest::answerNextBox(QStringLiteral("OK"), &seen);
        dialog.accept();
        // If no box appears, seen stays empty, so this one comparison covers both the wording and
        // the absence of a warning.
        QCOMPARE(seen, warning);
        // A QDialog that has not finished reports 0, which equals Rejected, so a refused accept()
        // leaves that value in place.
        QCOMPARE(dialog.result(), warning.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }

    void getTextReportsTheAnswer()
    {
        CDecCofingPanel page;
        pagetest::answerNextDialog<CInputDialog>([](CInputDialog* d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("New Scheme"));
            QCOMPARE(d->promptLabel()->text(), QStringLiteral("Scheme Name:"));
            d->lineEdit()->setText(QStringLiteral("Typed"));
            d->cancelButton()->click();
        });
        // Starts as true so that the false checked below must have been written by getText.
        bool ok = true;
        const QString text =
            CInputDialog::getText(&page, QStringLiteral("New Scheme"), QStringLiteral("Scheme Name:"),
                                  QLineEdit::Normal, QStringLiteral("Proposal"), &ok);
        QVERIFY(!ok);
        // Cancelling still returns the typed text, unlike QInputDialog::getText, so callers must
        // look at ok and not at the text.
        QCOMPARE(text, QStringLiteral("Typed"));
    }

    // "New" asks for the name in a dialog whose caption shows its title whole beside a window
    // manager's icon and buttons (it read "New...eme" at the form's 180 pixels).
    void theNewSchemeDialogShowsItsTitleWhole()
    {
        installSkin(); // as the program runs: the skin's style sheet lays the dialog out
        // The style sheet belongs to the whole application. The guard clears it on every way out,
        // including the early return of a failed check, so later tests run unstyled.
        const auto plain = qScopeGuard([] { qApp->setStyleSheet(QString()); });
        CDecCofingPanel page;
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Findings are gathered while the dialog is open and compared after it closes, since a
        // failed check inside the lambda would leave only the lambda, before the cancel click.
        QStringList faults;
        QString title;
        pagetest::answerNextDialog<CInputDialog>([&](CInputDialog* d) {
            QTRY_VERIFY(d->isVisible());
            title = d->windowTitle();
            faults = screencheck::faults(d);
            d->cancelButton()->click();
        });
        QTest::mouseClick(page.newButton(), Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("New Scheme"));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void theChannelFormClosesAndSwallowsDrops()
    {
        CDigiChannelCfgPanel form;
        form.setDecoder(31);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.stayTimeBox()->minimum(), 10);
        QCOMPARE(form.stayTimeBox()->maximum(), 600);
        QCOMPARE(form.linkModeBox()->count(), 2);
        QCOMPARE(form.channelList()->columnCount(), 3);
        auto data = tvwalltest::rowsData({tvwalltest::channelRow(2, 0)});
        // Item views take drops on their viewport, so the events go there and not to the tree
        // itself.
        QWidget* list = form.channelList()->viewport();
        // dropOnWidget marks the drop as ignored before sending it, so true means that it was
        // accepted on delivery. The list still gains no row.
        QVERIFY(tvwalltest::dropOnWidget(list, data.get()));
        QCOMPARE(form.channelList()->topLevelItemCount(), 0);
        form.closeButton()->click();
        QVERIFY(!form.isVisible());
    }

    void theSchemeBarReEmitsItsButtons()
    {
        CDecoderFuncBar bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        QCOMPARE(bar.size(), QSize(300, 52));
        QSignalSpy save(&bar, &CDecoderFuncBar::savePreProgram);
        QSignalSpy saveAs(&bar, &CDecoderFuncBar::saveAsPreProgram);
        QSignalSpy tour(&bar, &CDecoderFuncBar::addTourPlan);
        const int xs[3] = {50, 129, 208};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(bar.button(i)->pos(), QPoint(xs[i], 0));
            QVERIFY(!bar.button(i)->icon().isNull());
        }
        // The middle button is clicked twice so that its count of 2 cannot be mistaken for a
        // signal from either neighbour.
        bar.button(0)->click();
        bar.button(1)->click();
        bar.button(1)->click();
        bar.button(2)->click();
        QCOMPARE(save.size(), 1);
        QCOMPARE(saveAs.size(), 2);
        QCOMPARE(tour.size(), 1);
    }

    void theDelegatesDrawGridLinesAndHeaders()
    {
        QStandardItemModel model;
        auto* group = new QStandardItem(QStringLiteral("Group"));
        group->appendRow(new QStandardItem(QStringLiteral("Row")));
        model.appendRow(group);
        QTreeView view;
        view.setModel(&model);
        view.resize(200, 100);
        view.expandAll();
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 60, 20);
        const QModelIndex top = model.index(0, 0);

        CTreeGridDelegate grid;
        SheetDelegate sheet(&view);
        QStyledItemDelegate plainStyled;
        QItemDelegate plain;
        // Each delegate is measured against the plain Qt delegate, so the check holds for any
        // font: 2 wider and 6 higher here, 2 and 4 for the sheet.
        QCOMPARE(grid.sizeHint(option, top), plainStyled.sizeHint(option, top) + QSize(2, 6));
        QCOMPARE(sheet.sizeHint(option, top), plain.sizeHint(option, top) + QSize(2, 4));

        QImage picture(60, 20, QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            // The inner block ends the painter before the pixels are read.
            QPainter painter(&picture);
            grid.paint(&painter, option, model.index(0, 0, top));
        }
        // The cell is 60 by 20 from the origin, so x 59 is its last column and y 19 its last row,
        // where the grid lines lie.
        QCOMPARE(QColor(picture.pixel(59, 5)), QColor(Qt::gray));
        QCOMPARE(QColor(picture.pixel(30, 19)), QColor(Qt::gray));

        // Wipes the grid delegate's lines so that the checks below see only the sheet's painting.
        picture.fill(Qt::white);
        {
            QPainter painter(&picture);
            sheet.paint(&painter, option, top);
        }
        // A header is shaded from top to bottom, and its bottom line is darker still.
        QVERIFY(QColor(picture.pixel(2, 3)).lightness() > QColor(picture.pixel(2, 17)).lightness());
        QVERIFY(QColor(picture.pixel(2, 19)).lightness() < QColor(picture.pixel(2, 17)).lightness());
        QVERIFY(picture.pixel(2, 10) != qRgb(255, 255, 255));
    }

    void thePreviewKeepsItsToolBarAndSyncBoxHidden()
    {
        CDecoderDisplayBox box;
        box.resize(800, 600);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // A child of an unshown window is never visible, so this means something only once the box
        // itself is exposed.
        QVERIFY(!box.toolBar()->isVisible());
        QVERIFY(!box.syncWndModeBox()->isVisible());
        QVERIFY(!box.syncWndModeBox()->isChecked());
        QCOMPARE(box.videoWnd()->requestedWndNum(), 36);
        // Unticked, a window count only changes the grid.
        box.changePageNo(9);
        QCOMPARE(box.wndCount(), 9);
        QCOMPARE(box.videoWnd()->requestedWndNum(), 9);
        QVERIFY(pagetest::toasts().all().isEmpty());
        // Ticked, the decoder's split is set first (the request is posted) and the grid follows.
        box.syncWndModeBox()->click();
        QVERIFY(box.syncWndModeBox()->isChecked());
        QCOMPARE(box.videoWnd()->requestedWndNum(), 9);
        box.changePageNo(4);
        QCOMPARE(box.wndCount(), 4);
        QCOMPARE(box.videoWnd()->requestedWndNum(), 4);
        QVERIFY(pagetest::toasts().all().isEmpty());
    }
};
PAGE_TEST(TestTvWallDialogs);

#include "test_dialogs.moc"
