#include "tests/gui/remoteconfig/alarm/AlarmPagesTest.h"

#include "gui/remoteconfig/CDeviceConfigWidget.h"

#include "platform/devsim/DevSim.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <cstring>

namespace alarmpages {

CConfigPageBase* showLoaded(confighost::ConfigPageHarness& host, int code)
{
    QWidget* shown = host.showFunction(code);
    auto* page = qobject_cast<CConfigPageBase*>(shown);
    if (!page) {
        if (auto* tabs = shown ? shown->findChild<QTabWidget*>() : nullptr)
            page = qobject_cast<CConfigPageBase*>(tabs->currentWidget());
    }
    if (!page || !confighost::ConfigPageHarness::waitLoaded(page, kWait) || !page->recordLoaded())
        return nullptr;
    return page;
}

CConfigPageBase* reshowLoaded(confighost::ConfigPageHarness& host, int code, CConfigPageBase* page)
{
    host.showFunction(code);
    if (!confighost::ConfigPageHarness::waitLoaded(page, kWait) || !page->recordLoaded())
        return nullptr;
    return page;
}

bool showTab(confighost::ConfigPageHarness& host, CConfigPageBase* tab)
{
    QWidget* shown = host.showFunction(23);
    auto* tabs = shown ? shown->findChild<QTabWidget*>() : nullptr;
    if (!tab || !tabs || tabs->indexOf(tab) < 0)
        return false;
    tabs->setCurrentWidget(tab);
    return confighost::ConfigPageHarness::waitLoaded(tab, kWait) && tab->recordLoaded();
}

QByteArray plantRecord(confighost::ConfigPageHarness& host, CConfigPageBase* tab, int device, int command,
                       int channel, const std::function<void(char*)>& edit)
{
    if (!showTab(host, tab))
        return {};
    std::vector<uint8_t> record(tab->configBuffer(), tab->configBuffer() + tab->configLength());
    edit(reinterpret_cast<char*>(record.data()));
    devsim::World::instance().putConfigRecord(device, command, channel, record);
    if (!showTab(host, tab))
        return {};
    return QByteArray(tab->configBuffer(), tab->configLength());
}

int waitSaved(const std::function<void()>& save)
{
    auto* window = qobject_cast<CDeviceConfigWidget*>(confighost::ConfigPageHarness().window());
    QSignalSpy saved(window, &CDeviceConfigWidget::notifySaveConfigResult);
    save();
    if (!pagetest::waitUntil([&] { return !saved.isEmpty(); }, kWait))
        return 0;
    return saved.at(0).at(1).toInt();
}

QByteArray storeRecord(confighost::ConfigPageHarness& host, int code, CConfigPageBase* page,
                       const std::function<void(char*)>& edit)
{
    if (!page)
        return {};
    edit(page->configBuffer());
    CConfigPageBase* saving = page;
    if (waitSaved([saving] { saving->CConfigPageBase::onSaveConfig(); }) != 1)
        return {};
    page = reshowLoaded(host, code, page);
    return page ? QByteArray(page->configBuffer(), page->configLength()) : QByteArray();
}

QList<int> differences(const QByteArray& a, const std::vector<uint8_t>& b)
{
    QList<int> at;
    if (size_t(a.size()) != b.size())
        return {-1};
    for (int i = 0; i < a.size(); ++i) {
        if (uint8_t(a[i]) != b[size_t(i)])
            at << i;
    }
    return at;
}

} // namespace alarmpages
