#pragma once
// CGlobalLogic: the program's one door to the library. It initialises the library with its event
// callback, turns every library event into a queued Qt signal carrying copies, and offers one
// method per library operation the pages need. Pages never include any other core header.
// One class, its definitions spread over one file per area (GlobalLogic.cpp holds its life and
// the event callback, GlobalLogic<Area>.cpp the wrappers, events and slots of each area), so that
// callers and the signals and slots stay exactly as they are.
#include "PelkoClient.h"
#include "gui/app/OperationLog.h"
#include "gui/app/PelkoMetaTypes.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class CGlobalLogic : public QObject
{
    Q_OBJECT

public:
    static CGlobalLogic* instance();
    static void releaseInstance();

    // What the facade hands to the parts of the program built around it. Each is optional; an
    // empty one means that part is not there (records and toasts are then dropped). A new facade
    // starts with programHooks(); change them once at start-up, before a user logs in (take
    // hooks(), fill postMessage, set them back): library threads read them without a lock.
    struct Hooks
    {
        std::function<int(const Pelko_LogInfo&)> addLog;      // the local log store's queue
        std::function<void(int days)> setLogSavingDays;       // its purge horizon
        std::function<void()> releaseLogStore;                // the store goes with the facade
        std::function<void(const QString&)> postMessage;      // a toast, from any thread
        std::function<void(long device)> resumeDevicePreview; // reopen windows of a returned device
        std::function<void(int window)> removeMonitorByWnd;   // the open-window records
        std::function<void(long device, int channel, int window, int stream)> addReconnectMonitor;
        std::function<QString()> soundDir; // folder of the alarm sounds
    };
    void setHooks(Hooks hooks);
    Hooks hooks() const { return m_hooks; }
    // The program's own parts: the local log store, CGlobalData and this facade's
    // resumeDevicePreview. A new facade starts with these; toasts are left to the program.
    static Hooks programHooks();

    // Result texts (ResultTexts.h) and the IPv6 helpers (Ipv6Address.h), as pages know them.
    static QString errorString(int code);
    static QString upgradeErrorString(int code);
    static void* ipv6ToHex(char* out, const char* text);
    static int ipv6PrefixLength(const char* hexA, const char* hexB);

    // The library's event callback and the position callback of playbacks and downloads. Tests
    // feed crafted events through onLibraryEvent exactly as the library would.
    static int onLibraryEvent(int kind, int code, long dev, int p1, int p2, void* d1, void* d2, int p3,
                              void* user);
    static void onPlayPosition(int window, int position, int64_t playedTime, void* user);

    // ---- client users and login ----
    int userLogin(const QString& user, const QString& password, int type, const char* server);
    int loadUsers();
    int addUser(const QString& name, const QString& password, int rights);
    int editUser(const QString& oldName, const QString& newName, const QString& password, int rights);
    bool removeUser(const QString& name);
    int addDeviceToUser(const QString& name, long device);
    int removeDeviceFromUser(const QString& name, long device);
    int checkUserExist(const char* name);
    int getLoginedUser(Pelko_UserInfo* out);
    int getUserPower(int right);

    // ---- devices, groups and the LAN ----
    int getVendorCap();
    int getPlatformCap();
    int addGroup(const QString& name);
    int removeGroup(long group);
    int getGroupList(Pelko_DeviceGroupInfo* buffer, int* count);
    int getGroupInfo(long group, Pelko_DeviceGroupInfo* out);
    int getDeviceInfo(long device, Pelko_DeviceInfo* out);
    int getFirstDevice(Pelko_DeviceInfo* out, int reserved = 0);
    int getNextDevice(Pelko_DeviceInfo* out, int reserved = 0);
    int addDevice(long group, int loginType, const QString& address, int port, const QString& cloudId,
                  const QString& user, const QString& password, const QString& name, int vendor);
    int editDevice(long device, const Pelko_DeviceInfo* info);
    int removeDevice(long device);
    int loadDevices();
    int exportDevicesDB(QString path);
    int importDevicesDB(QString path);
    int searchDevice(int timeoutMs, int includeAdded, int mode);
    int modifyIPWithoutLogin(const char* key, const char* address, int port, const char* mask,
                             const char* gateway, const char* user, const char* password);
    int enableAutoModDeviceIP(int enable);
    // The automatic IP change as the operator turns it on or off, wherever that happens: the
    // logged-in user's "System/automodifyip" is written and the library is told at once, so the
    // setting shown is the one in force. Emits autoModifyIpChanged; the library's result.
    int setAutoModifyIp(bool on);
    int rebootDevice(long device);
    int sycDeviceTime(long device);
    int searchWifiDevices(long device, int channel, void* buffer);

    // ---- device configuration and upgrade ----
    int setDecoderSplit(long device, int windowCount, int index);
    int getDeviceConfig(long device, int channel, int type, void* buffer, int length, int flag);
    int setDeviceConfig(long device, int channel, int type, void* buffer, int length);
    int getDeviceConfig_V2(long device, int reserved1, int type, void* record, int reserved2, int reserved3);
    int setDeviceConfig_V2(long device, int reserved1, int type, void* record, int reserved2);
    int getDeviceEncodeConfigBitRateValue(long device, int reserved, void* encodeRecord, int channel,
                                          int stream, void* videoFormat);
    int getDeviceEncodeConfigBitRateValueByFrameChanged(long device, int reserved1, void* encodeRecord,
                                                        int channel, void* videoFormat, int stream,
                                                        int reserved2);
    int getAlarmArmConfig(long device, int channel, int type, void* record);
    int setAlarmArmConfig(long device, int channel, int type, void* record);
    int setAlarmSettings(int window, const Pelko_AlarmSettings* settings);
    int startDeviceUpgrade(long device, const char* path, int value, int kind);
    int startDeviceBatchUpgrade(const char* path, int value, long* devices, int count);
    bool checkAppVersionUpdate(char* info);
    int addRecordPlanDevice(RecordPlanDeviceInfo record);
    int getAllRecordPlanDevices(RecordPlanDeviceInfo* out, int reserved);
    int addRecordPlanTime(const RecordPlanTimeInfo* plan);
    int getRecordPlanTimeByIDandChannel(RecordPlanTimeInfo* out, long device, int channel);
    int registerAllCallback(int kind, void* callback, void* user);

    // ---- live view, sound, snapshots, recording, playback, tours and saved views ----
    // Each converts Qt values for the library, calls it and returns its result unchanged. The
    // preview methods keep the open-window list of CGlobalData in step with what windows show.
    int createPlayWindow(int window, PELKO_HWND handle, int mode);
    int getWndChannelInfo(int window, long* device, int* channel);
    int isWindowPlaying(int window);
    int getVideoSize(int window, int* width, int* height);
    int startPreview(long device, int channel, int window, int stream);
    int stopPreviewByWnd(int window);
    int stopPreview(long device, int channel);
    // Stops every channel of the device, then opens its channels from firstWindow on, as many as
    // fit on the page (pageFirst .. pageFirst + pageCount - 1); the result of reading its record.
    int playDevice(long device, int firstWindow, int pageFirst, int stream, int pageCount);
    // Stops every channel of the device wherever it plays; the result of reading its record.
    int stopDevice(long device);
    // Reopens the windows of a device that came online: from the resume list (preview.xml) when
    // resuming is on, else from the reconnect list; a window that plays meanwhile is left.
    void resumeDevicePreview(long device);
    // Digital zoom: left, top, right, bottom, width, height and the flag, forwarded unchanged.
    int displayRegion(int window, int r1, int r2, int r3, int r4, int r5, int r6, int flag);
    int setPlayRenderStatus(int window, int end, int on);
    int setColorInfo(int window, const int* values);
    int getColorInfo(int window, int* values);
    int sendPTZCommand(int window, int command, int value1, int value2);
    int setFishEyeMode(int window, int mode);

    int toggleSound(int window);
    int openSound(int window);
    int closeSound(int window);
    int startTalk(long device);
    int stopTalk(long device);
    int captureByWnd(int window, int reserved, const QString& path);
    int captureByChannel(long device, int channel, int reserved);
    int setCapturePath(const QString& path);
    int setDownloadPath(const QString& path);
    QString getCapturePath();
    QString getDownloadPath();

    static void initRecordPlanEntry(RecordPlanEntry* entry);
    // The window's record switch: its plan on or off. The library applies it at once; the plan is
    // saved on a thread of its own, so that the GUI thread writes nothing and a switch of another
    // window does not wait for this one's disk. 1 once asked; called on another thread than the
    // facade's, the library's answer. A switch that could not be saved is told (it does not hold
    // across the next start), and recordSwitchSaved says how each save went.
    int startRecord(int window);
    int stopRecord(int window);
    int toggleRecord(int window);
    int isRecording(int window);
    int stopAllRecord();
    int getRecordSettings(Pelko_RecordSettings* out);
    int setRecordSettings(const Pelko_RecordSettings* settings);
    int getRecordPlan(int window, RecordPlanEntry* out);
    int setRecordPlan(const RecordPlanEntry* plan);
    // Many windows' plans stored together, in one write of the store.
    int setRecordPlans(const RecordPlanEntry* plans, int count);
    // The given fields (PELKO_RECORD_PLAN_*) of many windows' plans changed in one step, the other
    // fields as the library has them then; stored together.
    int changeRecordPlans(const RecordPlanEntry* plans, int count, int fields);
    // Records the channel from "AlarmGlobal/PreRecordTime" seconds before now to 15 s after.
    int startAlarmRecord(long device, int channel, int kind);
    // That span, as library times, for an alarm at now.
    static QPair<int64_t, int64_t> alarmRecordSpan(const QDateTime& now);
    int stopAlarmRecord(long device, int channel, int kind);

    int queryLocalRecordByChannel(long device, int channel, const QDateTime& begin, const QDateTime& end,
                                  int type);
    int queryLocalRecordByWnd(int window, const QDateTime& begin, const QDateTime& end, int type);
    int queryDeviceRecord(long device, int channel, const QDateTime& begin, const QDateTime& end, int type,
                          int userValue);
    int queryDeviceLogInfo(const QString& deviceName, int reserved, int logType, const QDateTime& begin,
                           const QDateTime& end, int queryKind);
    int playbackByFile(int window, const QList<Pelko_RecordInfo>& files, const QDateTime& start);
    int stopPlayback(int window);
    int pausePlayback(int window);
    int fastPlayback(int window);
    int slowPlayback(int window);
    int seekPlayback(int window, int position);
    int getPlaybackStatus(int window);
    int playbackNextFrame(int window);
    int playbackPreFrame(int window);
    int getPlayStatus(int window, int* kind);
    int getPlaySpeed(int window);
    int startDownloadRecordFile(const Pelko_RecordInfo& file);
    int stopDownloadRecordFile(int downloadId);
    int downloadByTime(const Pelko_DownloadByTimeInfo& request);
    int convertH264ToAvi(const QString& source, const QString& target);

    int loadTourProjects();
    int appendTourProject(const Pelko_ProjectInfo& project);
    int removeTourProject(int tourIndex);
    int getTourProject(int tourIndex, Pelko_ProjectInfo* out);
    int editTourProject(int tourIndex, const Pelko_ProjectInfo& project);
    int getTourProjectsCount();
    int startTour(int firstWindow);
    int stopTour();
    int isTouring();
    int loadViewProjects();
    int createViewProject(const QString& name, int firstWindow, int count);
    int getViewProject(int projectId, Pelko_ViewProjectInfo* out);
    int removeViewProject(int projectId);

    // ---- public emitters ----
    void notifyPlaybackTimePos(long a, long b, long c);
    int postAiFaceInfo(int a, Pelko_AIFaceInfo_CV_Face* face, unsigned char* picture, int b, int c);
    void notifyDownloadFilesPos(long dev, int p1, int p2, const char* text1, const char* text2, long p3);
    void notifyDownloadByTimePos(long dev, int p1, int p2, const char* text1, const char* text2, long p3);

    // The live-view page that runs a tour (null when none runs); read on library threads.
    std::atomic<QObject*> m_tourPage{nullptr};

    // The playback state and last playback, as the event code keeps them (0 none, 1 device
    // playback, 2 local-file playback).
    int playbackState() const { return m_playbackState.load(); }

    // Why a picture, a recording or a download file was not written, from the library's result (a
    // store code); empty when the result names no reason.
    static QString fileFaultText(int result);

signals:
    void searchDeviceStarted();
    void searchedOneDevice(Pelko_LanDeviceInfo info, int mode);
    void searchDeviceEnded();
    void autoModifyIpChanged(bool on);
    void clearAddedDevice();
    void groupAdded(Pelko_DeviceGroupInfo group);
    void deviceAdded(Pelko_DeviceInfo device);
    void deviceRemoved(Pelko_DeviceInfo device);
    void updateDeviceInfo(Pelko_DeviceInfo device);
    void updateDeviceStatus(long device, int status);
    // The library could not start the talk asked for with the device (the toast tells why).
    void talkFailed(long device);
    void playbackTimePos(long window, long position, long time);
    void playbackStateChanged();
    void playSound(QString file);
    void maximazeWindow(int window);
    void resolutionChanged(int window, int width, int height);
    void updateRealPlayStatus(long device, int channel, int status);
    void closeVideoByDeviceDisConnect(long device, int channel, int window, int stream);
    void deviceConnected(long device);
    void deviceDisconected(long device);
    void realPlayStarted(long device, int channel, int stream);
    void realPlayStoped(long device, int channel);
    void showVideoRsp(int window, long tag);
    void closeVideoRsp(int window);
    void recordSearched(long device, long channel, Pelko_RecordInfo record, int result);
    void playbackStoped(bool stopped, long device = 0, int channel = 0, int value = 0);
    void emitChangedNextFramedStyle(bool on);
    void emitChangedPreFramedStyle(bool on);
    void emitChangedFastedStyle(bool on);
    void emitChangedSlowedStyle(bool on);
    void emitChangedPausedStyle(bool on);
    void emitChangedStopedStyle(bool on);
    void playbackSlowedSpeed(int speed);
    void playbackFastedSpeed(int speed);
    void capturePicture(long device, int channel, int window, QString path);
    void capturePictureByDeviceConfig(long device, int channel, int window, QString path);
    void alarmMessage(long device, int channel, int kind, bool start, QDateTime time);
    void deviceLogInfoSearch(Pelko_LogInfo entry, int count);
    void userAdded(Pelko_UserInfo user);
    void projectAdded(Pelko_ProjectInfo project);
    void projectRemoved(int tourIndex);
    void openPlaybackRsp(int window, long tag);
    void closePlayBackRsp(int window);
    void deviceConfigUpdated(long device, int channel, int type, const char* buffer, int length, int result);
    void deviceConfigSaved(long device, int channel, int type, int result);
    void outputModeConfigChanged(long device, int channel);
    void alarmInfo(Pelko_LogInfo alarm);
    void getQualifiedRate(long device, int channel, int value, char* buffer);
    void deviceConfigGetEncodeBitRateValue(long device, int channel, int value, char* buffer, int value2);
    void viewProjectAdded(int id, QString name);
    void clearViewProjects();
    void emitLoginfoDeviceBtnState(long device, int p1, int p2);
    void notifyRebootResult(long device, int result);
    void tourChangeWindowMode(int windowCount);
    void groupRemoved(long group);
    void updateRecordStatus(long device, int channel, int window, bool on);
    // A record switch of the window (on or off) was saved (result 1), or not (the library's result).
    void recordSwitchSaved(int window, bool on, int result);
    // The two texts are the facade's own copies, owned by the signal's arguments.
    void updateDownloadFilesPos(long device, int p1, int p2, QString text1, QString text2, long p3);
    void downloadByTimePosChanged(long device, int p1, int p2, QString text1, QString text2, long p3);
    // A download that failed with its data whole (p2 PELKO_DOWNLOAD_WRITE_FAILED) gives the file that
    // keeps it as kept and why it could not be named (PELKO_CLIENT_ERROR_STORE_*, or 0) as why.
    void updateDownloadFileState(long device, int p1, QString text, int p2, int why = 0,
                                 QString kept = QString());
    void downloadByTimeState(long device, int p1, QString text, int p2, int why = 0,
                             QString kept = QString());
    void updateChannelNames(long device, char* names, int result);
    void updateFishEyeEnable(long device, bool enabled, int p1, int p2);
    void config(long device);
    void updateDeviceUpgradeProgress(long device, long p3, int p1, int p2, int d1, int d2);
    void updateDeviceBatchUpgradeProgress(long device, long p3, int p1, int p2, int d1, int d2);
    void updateDeviceDisconnectStatus(long device, int status);
    void showFishEyeEnable(int window, long device, int channel);
    void showVideoPicture(int window, char* data, ulong size, int p1, int d2, int p2);
    void emitSetAiFaceInfo(int a, Pelko_AIFaceInfo_CV_Face* face, unsigned char* picture, int b, int c);

public slots:
    void onUpdateDeviceStatus(long device, int status);
    void onUpdateRealPlayStatus(long device, int channel, int status);
    void onCloseVideoByDeviceDisConnect(long device, int channel, int window, int stream);
    void onAlarmInfo(Pelko_LogInfo alarm);
    void onNotifyRebootResult(long device, int result);
    void onGetChannelName(long device, char* names);
    int onUpdateTalkStatus(long device, int status);

private:
    CGlobalLogic();
    ~CGlobalLogic() override;

    // One library event, as the callback received it.
    struct LibraryEvent
    {
        int kind;
        int code;
        long dev;
        int p1;
        int p2;
        void* d1;
        void* d2;
        int p3;
    };
    // Hands the event to the area that owns its (kind, code) pair. Each area's handler, in the
    // area's own file, returns false for a pair that is not its own.
    void dispatch(const LibraryEvent& event);
    bool deviceEvent(const LibraryEvent& event);    // GlobalLogicDevices.cpp
    bool liveEvent(const LibraryEvent& event);      // GlobalLogicLive.cpp
    bool playbackEvent(const LibraryEvent& event);  // GlobalLogicPlayback.cpp
    bool configEvent(const LibraryEvent& event);    // GlobalLogicConfig.cpp
    bool usersLogsEvent(const LibraryEvent& event); // GlobalLogicUsersLogs.cpp
    bool alarmEvent(const LibraryEvent& event);     // GlobalLogicAlarms.cpp
    void playbackStateStep(int p3);
    void postMessage(const QString& text) const;
    // "2", "2 and 3", "1, 2 and 3": window numbers as the user counts them, from window indexes.
    static QString windowNumbersText(QList<int> windows);
    void playAlarmSound(int kind);

    // The operation log: records go to the hooks' store (m_log writes them); the writers here
    // add what only the facade knows.
    void addLog(const Pelko_LogInfo& record) const;
    void logLogin();
    void applyLogSavingDays();
    void logPlayback(long device, int channel, int kind, int textIndex);
    void logAddressMoved(long device, const QString& from, const QString& to);

    std::atomic<long> m_lastPlaybackDevice{0};
    std::atomic<int> m_lastPlaybackChannel{0};
    std::atomic<int> m_playbackState{0};
    // Recordings the library ended because their file could not be written, told: window -> why
    // (the event's result). A window is told once until it records again; a window that ends
    // while others have ended for the same reason is told with them, in one message that names
    // them all (a message replaces the one on screen).
    std::mutex m_recordFaultsMutex;
    // The record switch each window was last given, and for each window the lock that keeps its
    // saves one at a time (each saves what the window was last given). GUI thread and save threads.
    int switchRecord(int window, bool on);
    void tellUnsavedRecordSwitch(int window, bool on, int result) const;
    std::mutex m_recordSwitchMutex;
    std::map<int, bool> m_recordSwitchWanted;
    std::map<int, std::unique_ptr<std::mutex>> m_recordSwitchSaving;
    QMap<int, int> m_recordFaults;
    // What the texts of windows that do not record for want of room say.
    static QString noRoomText(const QList<int>& windows, const QString& disk, int freeMb, int keepMb,
                              int diskCount, bool overwriting);
    // What the text of a record disk whose recordings cannot all be recycled says.
    static QString notRecycledText(const QString& disk, const QString& file, int why, int error);
    Hooks m_hooks;
    COperationLog m_log{[this](const Pelko_LogInfo& record) { addLog(record); }};
};
