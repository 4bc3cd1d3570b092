/*
 * Remembers which windows show or await which device channel, and carries this over to the next
 * run through preview.xml. savePreview groups the open-window list by page and writes the pages
 * flagged open, so flags, window modes and list must be up to date before it runs. loadPreview
 * does not refill that list: it puts the windows in the resume list, from which takeResumeMonitor
 * removes them one by one. The window lists are searched from the front and accept duplicates.
 */
#include "gui/app/GlobalData.h"

#include "PelkoClient.h"
#include "gui/app/ProgramXml.h"
#include "gui/app/StoreNotice.h"

#include <QByteArray>
#include <QMap>

namespace {

CGlobalData* g_instance = nullptr;

bool validPage(int index)
{
    return index >= 0 && index < CGlobalData::kLivePages;
}

// Gives the first match or -1; callers must test the result before at or removeAt, which need a
// valid index.
template <typename Match> int indexOf(const QList<sMonitorInfo>& list, Match match)
{
    for (int i = 0; i < list.size(); ++i) {
        if (match(list.at(i)))
            return i;
    }
    return -1;
}

// A decimal attribute; false when it is missing or not a number. DeviceID is written unsigned, so
// values up to 2^32 - 1 are read back into the same 32 bits.
bool intAttribute(const TiXmlElement* element, const char* name, int* out)
{
    const char* text = element->Attribute(name);
    if (!text)
        return false;
    bool ok = false;
    const qlonglong value = QByteArray(text).trimmed().toLongLong(&ok);
    // The limits join the signed and the unsigned 32-bit range: 3000000000 passes and becomes
    // -1294967296, while 4294967296 is refused. On a refusal the caller's variable keeps its
    // value.
    if (!ok || value < INT32_MIN || value > qlonglong(UINT32_MAX))
        return false;
    *out = int(int32_t(uint32_t(value)));
    return true;
}

bool userMayOpen(const PreviewPages& pages, int funcId)
{
    // The fallback does not look at funcId: one right answers for every page. The result must be
    // above 0, so a negative one refuses.
    if (pages.hasPower)
        return pages.hasPower(funcId);
    return Pelko_Client_GetUserPower(Pelko_UserRight_MonitorProj) > 0;
}

QByteArray previewPath(const QString& userDir)
{
    return (userDir + QStringLiteral("/preview.xml")).toLocal8Bit();
}

} // namespace

CGlobalData* CGlobalData::instance()
{
    if (!g_instance)
        g_instance = new CGlobalData;
    return g_instance;
}

void CGlobalData::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

void CGlobalData::setMonitorPageOpen(int index, bool open)
{
    if (validPage(index))
        m_monitorPageOpen[index] = open;
}

bool CGlobalData::isMonitorPageOpen(int index) const
{
    return validPage(index) && m_monitorPageOpen[index];
}

void CGlobalData::setMonitorPageWndMode(int index, int mode)
{
    if (validPage(index))
        m_monitorPageWndMode[index] = mode;
}

int CGlobalData::getMonitorPageWndMode(int index) const
{
    return validPage(index) ? m_monitorPageWndMode[index] : 0;
}

// There is no check for a window already listed: a second record for it stays until a second
// removal, as the remove calls take one at a time.
void CGlobalData::addMonitor(long deviceID, int channel, int wndNo, int stream, bool record, bool audio)
{
    m_monitorList.append(sMonitorInfo{int(deviceID), channel, wndNo, stream, record, audio});
}

void CGlobalData::appendMonitor(const sMonitorInfo& monitor)
{
    m_monitorList.append(monitor);
}

void CGlobalData::removeMonitorByWnd(int wndNo)
{
    const int i = indexOf(m_monitorList, [&](const sMonitorInfo& m) { return m.wndNo == wndNo; });
    if (i >= 0)
        m_monitorList.removeAt(i);
}

void CGlobalData::removeMonitor(long deviceID, int channel)
{
    const int i = indexOf(
        m_monitorList, [&](const sMonitorInfo& m) { return m.deviceID == deviceID && m.channel == channel; });
    if (i >= 0)
        m_monitorList.removeAt(i);
}

void CGlobalData::addResumeMonitor(long deviceID, int channel, int wndNo, int stream, bool record, bool audio)
{
    m_resumeList.append(sMonitorInfo{int(deviceID), channel, wndNo, stream, record, audio});
}

// Each call hands out one window, so a channel waiting in two windows needs two calls. False means
// none is left, and the outputs are then untouched. Either output may be null.
bool CGlobalData::takeResumeMonitor(long deviceID, int channel, int* wndNo, int* stream)
{
    const int i = indexOf(
        m_resumeList, [&](const sMonitorInfo& m) { return m.deviceID == deviceID && m.channel == channel; });
    if (i < 0)
        return false;
    if (wndNo)
        *wndNo = m_resumeList.at(i).wndNo;
    if (stream)
        *stream = m_resumeList.at(i).stream;
    m_resumeList.removeAt(i);
    return true;
}

void CGlobalData::addReconnectMonitor(const sMonitorInfo& monitor)
{
    m_reconnectList.append(monitor);
}

// Unlike takeResumeMonitor this leaves the entry in place; removeReconnectMonitor takes it out as
// a separate step.
bool CGlobalData::findReconnectMonitor(long deviceID, int channel, int* wndNo, int* stream) const
{
    const int i = indexOf(m_reconnectList, [&](const sMonitorInfo& m) {
        return m.deviceID == deviceID && m.channel == channel;
    });
    if (i < 0)
        return false;
    if (wndNo)
        *wndNo = m_reconnectList.at(i).wndNo;
    if (stream)
        *stream = m_reconnectList.at(i).stream;
    return true;
}

void CGlobalData::removeReconnectMonitor(long deviceID, int channel)
{
    const int i = indexOf(m_reconnectList, [&](const sMonitorInfo& m) {
        return m.deviceID == deviceID && m.channel == channel;
    });
    if (i >= 0)
        m_reconnectList.removeAt(i);
}
void CGlobalData::removeWaitingMonitorsByWnd(int wndNo)
{
    // Clears every entry of the window from both waiting lists, not just the first; the
    // open-window list is not touched.
    const auto ofWindow = [&](const sMonitorInfo& m) { return m.wndNo == wndNo; };
    m_resumeList.removeIf(ofWindow);
    m_reconnectList.removeIf(ofWindow);
}
void CGlobalData::removeWaitingMonitors(long deviceID, int channel)
{
    const auto ofChannel = [&](const sMonitorInfo& m) {
        return m.deviceID == deviceID && m.channel == channel;
    };
    m_resumeList.removeIf(ofChannel);
    m_reconnectList.removeIf(ofChannel);
}

void CGlobalData::addDeviceState(const sDeviceState& state)
{
    // Inserting over an entry would destroy the object that findDeviceState handed out and lose
    // its talk flag.
    if (!m_deviceStates.contains(state.deviceID))
        m_deviceStates.insert(state.deviceID, std::make_shared<sDeviceState>(state));
}

void CGlobalData::removeDeviceState(long deviceID)
{
    m_deviceStates.remove(deviceID);
}

// The pointer survives adding and removing other devices, because each entry is its own heap
// object. It ends with removeDeviceState for this device or with releaseInstance.
sDeviceState* CGlobalData::findDeviceState(long deviceID)
{
    const auto it = m_deviceStates.constFind(deviceID);
    return it == m_deviceStates.constEnd() ? nullptr : it.value().get();
}

// ---- preview.xml ---------------------------------------------------------------------------

bool savePreview(const QString& userDir)
{
    CGlobalData* data = CGlobalData::instance();
    QMap<int, QList<sMonitorInfo>> byPage;
    // Integer division gives the page: window 130 belongs to page 2, as 130 / 64 is 2.
    for (const sMonitorInfo& m : data->getMonitorList())
        byPage[m.wndNo / CGlobalData::kWindowsPerPage].append(m);

    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("preview");
    doc.LinkEndChild(root);
    for (int page = 0; page < CGlobalData::kLivePages; ++page) {
        // Windows of a page not flagged open are left out, even when they are still listed. An
        // open page without windows still gets its element.
        if (!data->isMonitorPageOpen(page))
            continue;
        auto* pageElement = new TiXmlElement("page");
        pageElement->SetAttribute("PageNo", page);
        pageElement->SetAttribute("WndCount", data->getMonitorPageWndMode(page));
        pageElement->SetAttribute("Detach", 0);
        pageElement->SetAttribute("Actived", 0);
        root->LinkEndChild(pageElement);
        for (const sMonitorInfo& m : byPage.value(page)) {
            auto* monitor = new TiXmlElement("Monitor");
            monitor->SetAttribute("WndNo", m.wndNo);
            monitor->SetAttribute("DeviceID", QByteArray::number(uint32_t(m.deviceID)).constData());
            monitor->SetAttribute("Channel", m.channel);
            monitor->SetAttribute("Stream", m.stream);
            // Written as 0 whatever the record holds. Both attributes must stay, as loadPreview
            // skips a Monitor element that lacks either.
            monitor->SetAttribute("Record", 0);
            monitor->SetAttribute("Audio", 0);
            pageElement->LinkEndChild(monitor);
        }
    }
    const QByteArray path = previewPath(userDir);
    int error = 0;
    const bool kept = pelko::xmlguard::save(doc, path.constData(), pelko::xmlguard::Access::Umask, &error);
    // Success is reported as well as failure, since a written file is what lets the user be told
    // again about a later failure.
    CStoreNotice::fileWritten(QStringLiteral("preview"), QString::fromLocal8Bit(path), kept, error);
    return kept;
}

bool loadPreview(const QString& userDir, const PreviewPages& pages)
{
    TiXmlDocument doc;
    if (!loadProgramXml(previewPath(userDir), pelko::fileguard::userFileBound(QStringLiteral("preview.xml")),
                        &doc))
        return false;
    const TiXmlElement* root = doc.RootElement();
    // Nothing has been changed up to here, so a false leaves the pages and the resume list as they
    // were.
    if (!root || std::string(root->Value()) != "preview")
        return false;

    CGlobalData* data = CGlobalData::instance();
    for (const TiXmlElement* page = root->FirstChildElement("page"); page;
         page = page->NextSiblingElement()) {
        int pageNo = -1, wndCount = 0;
        // A page outside the four live-view pages would name another function page (4 is the
        // device manager); such an element, or one without its numbers, is left out.
        if (!intAttribute(page, "PageNo", &pageNo) || !intAttribute(page, "WndCount", &wndCount) ||
            !validPage(pageNo))
            continue;
        const int funcId = pageNo + 2;
        // Windows of a page the user may not open are not reopened either.
        if (!userMayOpen(pages, funcId))
            continue;
        // Selecting comes first because it may bring the page into being, and setWindowMode acts
        // on an existing page.
        if (pages.selectPage)
            pages.selectPage(funcId);
        if (pages.setWindowMode)
            pages.setWindowMode(funcId, wndCount);

        // All six numbers are required; an element with one missing or unreadable is skipped alone
        // and the rest still load.
        for (const TiXmlElement* m = page->FirstChildElement("Monitor"); m; m = m->NextSiblingElement()) {
            int wndNo = 0, device = 0, channel = 0, stream = 0, record = 0, audio = 0;
            if (!intAttribute(m, "WndNo", &wndNo) || !intAttribute(m, "DeviceID", &device) ||
                !intAttribute(m, "Channel", &channel) || !intAttribute(m, "Stream", &stream) ||
                !intAttribute(m, "Record", &record) || !intAttribute(m, "Audio", &audio))
                continue;
            // Appended without clearing the list first, so loading twice queues the windows twice.
            data->addResumeMonitor(device, channel, wndNo, stream, record != 0, audio != 0);
        }
    }
    return true;
}

void autoStartTour(const PreviewPages& pages)
{
    // Page id 2 is live-view index 0. It is selected before startTour, which needs the page to
    // exist.
    constexpr int kFirstLivePage = 2;
    if (!userMayOpen(pages, kFirstLivePage))
        return;
    if (pages.selectPage)
        pages.selectPage(kFirstLivePage);
    if (pages.startTour)
        pages.startTour(kFirstLivePage);
}
