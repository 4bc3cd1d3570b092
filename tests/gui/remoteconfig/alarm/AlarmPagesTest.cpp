/*
 * Puts a known record on the device by way of the page itself. storeRecord() edits the loaded
 * buffer, saves it under waitSaved() and has reshowLoaded() read it back, so a failed save or
 * reload ends in an empty array.
 */
#include "tests/gui/remoteconfig/alarm/AlarmPagesTest.h"

#include "gui/remoteconfig/CDeviceConfigWidget.h"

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

int waitSaved(const std::function<void()>& save)
{
    auto* window = qobject_cast<CDeviceConfigWidget*>(confighost::ConfigPageHarness().window());
    // The spy is set before save() runs, so a result that arrives during the call counts too.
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
    // The qualified call skips any onSaveConfig() of the page's own class, which could write the
    // form's fields over the edited bytes.
    CConfigPageBase* saving = page;
    if (waitSaved([saving] { saving->CConfigPageBase::onSaveConfig(); }) != 1)
        return {};
    page = reshowLoaded(host, code, page);
    return page ? QByteArray(page->configBuffer(), page->configLength()) : QByteArray();
}

QList<int> differences(const QByteArray& a, const std::vector<uint8_t>& b)
{
    QList<int> at;
    // -1 is no valid offset, so records of unequal size pass neither for equal nor for a change
    // within an expected range.
    if (size_t(a.size()) != b.size())
        return {-1};
    for (int i = 0; i < a.size(); ++i) {
        if (uint8_t(a[i]) != b[size_t(i)])
            at << i;
    }
    return at;
}

} // namespace alarmpages
