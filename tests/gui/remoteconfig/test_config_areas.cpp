// The configuration areas' table against the window, the page base and the pages: each page holds
// the record of its row at the row's size, opens from the button its row names, and the window
// passes answers on at the lengths the table gives; the toasts carry the rows' names.
#include "tests/gui/liveview/LiveViewTest.h"
#include "tests/gui/remoteconfig/RemoteConfigTest.h"

#include "gui/app/GlobalLogic.h"
#include "gui/remoteconfig/CDeviceConfigPanel.h"
#include "gui/remoteconfig/channel/cuartconfig.h"
#include "gui/widgets/CButtonPanel.h"
#include "platform/configrecords/ConfigAreas.h"

#include <QAbstractButton>
#include <QTest>
#include <cstring>
#include <map>

using namespace rctest;

namespace {

// The configuration pages a container holds, itself included.
QList<CConfigPageBase*> pagesOf(QWidget* holder)
{
    QList<CConfigPageBase*> pages = holder->findChildren<CConfigPageBase*>();
    if (auto* own = qobject_cast<CConfigPageBase*>(holder))
        pages.prepend(own);
    return pages;
}

// The pages a container holds each hold the record of a row that names the container's function,
// at the row's size; returns how many it holds.
int checkPages(QWidget* holder, int function)
{
    int checked = 0;
    for (CConfigPageBase* page : pagesOf(holder)) {
        const int code = page->configType();
        const configareas::Area* row = configareas::area(code);
        const QByteArray where = QStringLiteral("code %1 in function %2").arg(code).arg(function).toUtf8();
        if (!row || row->function != function || size_t(page->configLength()) != row->size) {
            QTest::qFail(where.constData(), __FILE__, __LINE__);
            return -1;
        }
        ++checked;
    }
    return checked;
}

QString named(const char* text)
{
    return text ? CConfigPageBase::tr(text) : QString();
}

} // namespace

class TestConfigAreas : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        clearToast();
        CDeviceConfigWidget* w = window();
        emit w->bindDeviceChannel(7, 0);
        w->onReturnMainPanel();
    }

    void eachButtonOpensThePagesOfItsRows()
    {
        // A device that offers everything, so every container offers all its pages.
        CDeviceConfigWidget* w = window();
        std::memset(w->panel()->configBuffer(), 1, configareas::areaSize(0));
        feedRead(7, 0, 0, w->panel()->configBuffer(), int(configareas::areaSize(0)), 1);
        QVERIFY(w->panel()->isEnabled());
        QVERIFY(checkPages(w->panel(), configareas::kPanelItself) > 0);
        QVERIFY(checkPages(w->uartPage(), 21) > 0);
        CDeviceConfigPanel* panel = w->panel();
        for (const configareas::Function& f : configareas::kFunctions) {
            w->onReturnMainPanel();
            panel->setEnabled(true); // showing the panel again asks for the abilities again
            panel->group(f.group)->setEnabled(true);
            panel->setFunctionButtonHidden(f.group, f.code, false);
            QAbstractButton* button = panel->group(f.group)->button(f.code);
            QVERIFY(button);
            QCOMPARE(button->whatsThis(), CDeviceConfigWidget::tr(f.whatsThis));
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(w->currentPage(), w->page(f.code));
            QVERIFY2(checkPages(w->currentPage(), f.code) > 0, f.text);
        }
    }

    void theWindowTakesAnswersAtTheRowsLengths()
    {
        // The lengths the window requires of a good answer; every other code takes any length.
        const std::map<int, int> required = {
            {0, 150},      {1, 1072},    {2, 2980},   {3, 264},     {4, 84},       {5, 716},
            {7, 472},      {8, 2004},    {9, 212},    {10, 2980},   {11, 516},     {14, 216},
            {15, 1720},    {16, 332},    {17, 208},   {18, 16},     {19, 420},     {20, 4484},
            {21, 1380},    {22, 232},    {24, 56},    {25, 140},    {26, 228},     {27, 140},
            {28, 2104},    {29, 144},    {30, 9064},  {31, 212},    {32, 168},     {34, 10408},
            {35, 1372},    {36, 1356},   {37, 8812},  {38, 14},     {39, 3915212}, {40, 1376640},
            {41, 3915212}, {42, 17172},  {43, 23288}, {44, 12828},  {45, 2720},    {46, 2580},
            {47, 2576},    {48, 166432}, {49, 528},   {52, 721972}, {60, 721972},  {61, 1239336},
            {62, 216},     {65, 3256},   {66, 3084},  {67, 65604},  {68, 13696},
        };
        for (int code = -1; code <= 100; ++code) {
            const auto it = required.find(code);
            const int expected = it == required.end() ? 0 : it->second;
            QCOMPARE(CDeviceConfigWidget::replyLength(code), expected);
            const configareas::Area* row = configareas::area(code);
            if (expected > 0)
                QCOMPARE(size_t(expected), row->size);
        }
    }

    void theToastsCarryTheRowsNames()
    {
        for (const configareas::Area& row : configareas::kAreas) {
            const QString failed = CConfigPageBase::updateResultText(row.code, -4);
            QCOMPARE(failed, named(row.readName) + " " + CConfigPageBase::tr("Get Config") + " " +
                                 CGlobalLogic::errorString(-4));
            const QString saved = CConfigPageBase::savedResultText(row.code, 1);
            QCOMPARE(saved, named(row.saveName) + " " + CConfigPageBase::tr("Save Config") + " " +
                                CGlobalLogic::errorString(1));
        }
        QCOMPARE(CConfigPageBase::savedResultText(66, 1),
                 QStringLiteral("Auto Maintain Save Config Success"));
        QCOMPARE(CConfigPageBase::updateResultText(66, 1), QStringLiteral("Config Get Config Success"));
        QCOMPARE(CConfigPageBase::updateResultText(35, 1), QStringLiteral(" Get Config Success"));
    }
};

LIVEVIEW_TEST(TestConfigAreas);
#include "test_config_areas.moc"
