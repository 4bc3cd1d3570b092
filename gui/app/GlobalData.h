#pragma once
// CGlobalData: the GUI's record of state no single page owns. Which video window shows which
// device channel, which windows wait for their device to come back (after a disconnect, or from
// preview.xml of the last run), which live-view pages were open and in which window mode, which
// device is in two-way talk, and a small runtime entry per device. GUI thread only, no locks.
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

// One video window that shows a device channel. Window numbers are global: live page k owns
// 64k to 64k + 63.
struct sMonitorInfo
{
    int deviceID = 0;
    int channel = 0;
    int wndNo = 0;
    int stream = 0; // 0 main stream, 1 sub stream
    bool record = false;
    bool audio = false;
};

// Runtime entry of a managed device.
struct sDeviceState
{
    int vendor = 0; // 0 own protocol, 1 ONVIF, 2 Hikvision, 3 Dahua
    int deviceID = 0;
    bool talking = false;
};

class CGlobalData : public QObject
{
    Q_OBJECT

public:
    static constexpr int kLivePages = 4;
    static constexpr int kWindowsPerPage = 64;

    static CGlobalData* instance();
    static void releaseInstance();

    QString getSoundDir() const { return m_soundDir; }
    void setSoundDir(const QString& dir) { m_soundDir = dir; }
    void setResumePreview(bool on) { m_resumePreview = on; }
    bool isResumePreview() const { return m_resumePreview; }
    // Live-view page index 0-3 (function page id = index + 2); other indexes are ignored.
    void setMonitorPageOpen(int index, bool open);
    bool isMonitorPageOpen(int index) const;
    void setMonitorPageWndMode(int index, int mode);
    int getMonitorPageWndMode(int index) const;
    long getTalkDeviceID() const { return m_talkDeviceID; }
    void setTalkDeviceID(long device) { m_talkDeviceID = device; }

    // The open-window list.
    void addMonitor(long deviceID, int channel, int wndNo, int stream, bool record, bool audio);
    void appendMonitor(const sMonitorInfo& monitor);
    // Each removes the first matching record only.
    void removeMonitorByWnd(int wndNo);
    void removeMonitor(long deviceID, int channel);
    QList<sMonitorInfo> getMonitorList() const { return m_monitorList; }
    int monitorCount() const { return int(m_monitorList.size()); }

    // Windows to reopen when their device comes online.
    void addResumeMonitor(long deviceID, int channel, int wndNo, int stream, bool record, bool audio);
    // Takes the first entry of the device channel out of the resume list.
    bool takeResumeMonitor(long deviceID, int channel, int* wndNo, int* stream);
    QList<sMonitorInfo> getResumeList() const { return m_resumeList; }
    void addReconnectMonitor(const sMonitorInfo& monitor);
    bool findReconnectMonitor(long deviceID, int channel, int* wndNo, int* stream) const;
    void removeReconnectMonitor(long deviceID, int channel);
    QList<sMonitorInfo> getReconnectList() const { return m_reconnectList; }
    // A window that is closed, or given another channel, waits for no device any more: every
    // resume and reconnect entry of the window goes. The same for a device channel that is
    // stopped or opened elsewhere.
    void removeWaitingMonitorsByWnd(int wndNo);
    void removeWaitingMonitors(long deviceID, int channel);

    // Device entries. An entry already there for the device stays; the new one is dropped.
    void addDeviceState(const sDeviceState& state);
    void removeDeviceState(long deviceID);
    // The stored entry (its talk flag may be changed through it), or null.
    sDeviceState* findDeviceState(long deviceID);

private:
    CGlobalData() = default;

    QString m_soundDir;
    bool m_resumePreview = false;
    bool m_monitorPageOpen[kLivePages] = {false, false, false, false};
    int m_monitorPageWndMode[kLivePages] = {0, 0, 0, 0};
    QList<sMonitorInfo> m_monitorList;
    QList<sMonitorInfo> m_resumeList;
    QMap<long, std::shared_ptr<sDeviceState>> m_deviceStates;
    long m_talkDeviceID = -1;
    QList<sMonitorInfo> m_reconnectList;
};

// What reading preview.xml and the automatic tour ask of the main window and the page factory.
// Function page ids: live-view page index i is page i + 2.
struct PreviewPages
{
    // The rights gate; when empty, the logged-in user's live-view right decides.
    std::function<bool(int funcId)> hasPower;
    // Opens or selects the page's tab.
    std::function<void(int funcId)> selectPage;
    // Sets the page's grid to that many windows, when the page exists.
    std::function<void(int funcId, int windowCount)> setWindowMode;
    // Starts the tour of the page, when the page exists.
    std::function<void(int funcId)> startTour;
};

// Writes <userDir>/preview.xml: the open live-view pages and the windows each shows. False when
// the folder did not keep it (the old file stays): the user is told (CStoreNotice, store
// "preview"), once until the file is written again.
bool savePreview(const QString& userDir);
// Reads <userDir>/preview.xml: selects the pages the user may open and queues their windows in
// the resume list, to be reopened when each device comes online. Returns false when the file is
// missing or not a preview file.
bool loadPreview(const QString& userDir, const PreviewPages& pages);
// Selects the first live-view page and starts its tour, when the user may open it.
void autoStartTour(const PreviewPages& pages);
