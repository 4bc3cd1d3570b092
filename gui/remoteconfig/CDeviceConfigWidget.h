#pragma once
// CDeviceConfigWidget: function page 13, the one place through which every configuration page
// reaches a device. A device tree on the left binds a device and channel; a stack on the right
// shows the main panel or one configuration page. The window forwards the pages' reads and saves
// to the library with the binding, accepts a read's answer only for the binding and at the exact
// length of its configuration type, routes a few answers to pages of their own, turns save results
// into page notifications or into the reboot prompt, and relays the pages' further services.
//
// A page's record buffer is written by the library's configuration thread between a read and its
// answer. The window therefore posts no second read into a buffer whose read is outstanding: a
// request for the same binding waits for the answer already coming; a request for another binding
// is posted once that answer is in, and the answer of the older read is then dropped.
//
// A bound device that goes offline stays bound: the page in front keeps what the user typed and a
// notice says the device is offline; when it is back the notice goes, the panel asks the abilities
// again and a shown page whose record never arrived reads it again.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <map>

class QLabel;
class QStackedLayout;
class CDeviceTreeWidget;
class CDeviceConfigPanel;
class CNetworkConfig;
class CEncodeConfig;
class COutputModeConfig;
class CCameraParamConfig;
class CPTZConfig;
class CSystemVersion;
class cuartconfig;
class CSystemConfig;
class CExceptionHandling;
class CVideoDetectConfig;
class CAlarmInputConfig;
class CAlarmOutputConfig;
class CDiskConfig;
class CRecordConfig;
class CSnapConfig;
class CToolManagerConfig;
class CChannelManagerConfig;
struct Pelko_DeviceInfo;

class CDeviceConfigWidget : public QWidget
{
    Q_OBJECT

public:
    // Reads asked of the library whose answers have not come yet, one a buffer.
    int readsInFlight() const { return int(m_reads.size()); }
    explicit CDeviceConfigWidget(QWidget* parent = nullptr);

    // Hands the window to the page factory as function page 13.
    static void registerPage();

    // Selects the device in the tree, which binds it like a click on it. The main window calls it
    // by name when it opens the window for a device.
    Q_INVOKABLE void selectDevice(long deviceID);

    // The library's answer to a read of the given type: the exact reply length, or 0 when any
    // length is taken.
    static int replyLength(int type);
    // The selector of an alarm-input read (type 48) on the channel of the device: 0 the local
    // inputs, 1 the inputs of a digital channel, -1 none (the library answers at once with 0).
    static int alarmInputSelector(const Pelko_DeviceInfo& device, int channel);

    long boundDevice() const { return m_device; }
    int boundChannel() const { return m_channel; }
    CDeviceTreeWidget* tree() const { return m_tree; }
    CDeviceConfigPanel* panel() const { return m_panel; }
    QWidget* currentPage() const;
    QStackedLayout* pageStack() const { return m_stack; }
    // The notice above the pages while the bound device is offline.
    QLabel* offlineNotice() const { return m_offlineNotice; }
    // The page of a function code, made now when it was not yet; null for an unknown code.
    QWidget* page(int code);
    cuartconfig* uartPage();
    // Whether every page of a function code has been made.
    bool allPagesBuilt() const;

signals:
    // The library has answered the read into this buffer (whatever the answer): it writes no more.
    void readAnswered(const char* buffer);
    void updateConfig(int nType, long lDeviceID, int nChannel, char* pConfig);
    void updateEncodeBitRateValue(int stream, char* table, int result);
    void updateQualifiedRate(int stream, char* rates);
    void notifySaveConfigResult(int nType, int nResult);
    void notifyUpdateConfigResult(int nType, int nResult);
    void getSeviceWifiDevices(char* buffer);
    void updateCapturePic(QString path);
    void updateNetPMSClearPhoneInfoNum(int result);
    void updateUserManagerResult(long device, int channel, int type, int result);
    void updateUserManagerInfo(long device, int channel, int type, char* record, int result);
    void updateNetEmailTestResult(long device, int channel, int result);
    void deviceChanged(long device, int channel);
    void updateDigRemoteChannelConfig(long device, int channel, int type, char* record, int result);
    void updateDigRemoteChannelSearchDevice(long device, int channel, int type, char* record, int result,
                                            int length);
    void updateDigitalChannelModifyDeviceIP(long device, int channel, int type, int result);
    void updateDeviceExportConfig(long device, int channel, int type, char* record, int result);
    void updateDeviceImportConfigResult(long device, int channel, int type, int result);
    void updateSaveOpertionStorageInfoResult(long device, int channel, int type, int result);
    void bindDeviceChannel(long device, int channel);

public slots:
    void onFunctionSelected(int code);
    void onReturnMainPanel();
    void onGetDeviceConfig(int nType, char* pBuffer, int nLength);
    void onSaveDeviceConfig(int nType, char* pBuffer, int nLength);
    void onDeviceConfigUpdate(long device, int channel, int type, const char* data, int length, int result);
    void onDeviceConfigSaved(long device, int channel, int type, int result);
    void onBindDeviceChannel(long device, int channel);
    void onDeviceConfigGetEncodeBitRateValue(long device, int channel, int stream, char* table, int result);
    void onUpdateQualifiedRate(long lDeviceID, int nChannelID, int nStreamType, char* pQualifiedRate);
    void onUpdateCurrentConfigPage();
    void ongetCodeStearmValue(char* record, int channel, int stream, int* format);
    void ongetCodeStearmValueByFrameChanged(char* record, int channel, char* format, int stream, int* values);
    void onSearchWifiDevices(char* buffer);
    void onClearPboneInfoNum(int type, char* buffer, int length);
    void onCatchPicture();
    void onCapturePictureByDeviceConfig(long device, int channel, int window, QString path);
    void onGetCurrentDeviceID(long& device);
    void onStartUpgrade(char* file, int value, int kind);
    void onUpdateDeviceDisconnectStatus(long lDeviceID, int nStatus);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // One read into one buffer.
    struct Read
    {
        long device = 0;
        int channel = 0;
        int type = 0;
        int length = 0;
        int selector = -1;
        bool operator==(const Read& o) const
        {
            return device == o.device && channel == o.channel && type == o.type && length == o.length &&
                   selector == o.selector;
        }
    };
    struct BufferReads
    {
        Read posted;
        bool waiting = false; // a newer read waits for the posted one's answer
        Read next;
    };
    void requestRead(char* buffer, const Read& read);
    bool postRead(char* buffer, const Read& read);
    // True when the answer is the posted read's and a newer read was waiting: it was posted now
    // and the answer is stale.
    bool answerArrived(const char* buffer, int type);
    void addButtons();
    void connectPages();
    // The page of the code if it was made, null otherwise.
    QWidget* builtPage(int code) const;
    // Makes the page of the code, wires it to the window and stacks it in its place.
    QWidget* buildPage(int code);
    // The next page not made yet, one per turn of the builder.
    void buildNextPage();
    // Shows or hides the offline notice; hidden again by any other binding.
    void setDeviceOffline(bool offline);
    // The shown pages under the current one whose record has not arrived read it again.
    void rereadUnloadedPages();

    QStackedLayout* m_stack = nullptr;
    QLabel* m_offlineNotice = nullptr;
    CDeviceTreeWidget* m_tree = nullptr;
    CDeviceConfigPanel* m_panel = nullptr;
    CNetworkConfig* m_network = nullptr;
    CEncodeConfig* m_encode = nullptr;
    COutputModeConfig* m_outputMode = nullptr;
    CCameraParamConfig* m_cameraParam = nullptr;
    CPTZConfig* m_ptz = nullptr;
    CSystemVersion* m_version = nullptr;
    cuartconfig* m_uart = nullptr;
    CSystemConfig* m_system = nullptr;
    CExceptionHandling* m_exception = nullptr;
    CVideoDetectConfig* m_videoDetect = nullptr;
    CAlarmInputConfig* m_alarmInput = nullptr;
    CAlarmOutputConfig* m_alarmOutput = nullptr;
    CDiskConfig* m_disk = nullptr;
    CRecordConfig* m_record = nullptr;
    CSnapConfig* m_snap = nullptr;
    CToolManagerConfig* m_tool = nullptr;
    CChannelManagerConfig* m_channelManager = nullptr;
    long m_device = 0;
    int m_channel = 0;
    // The picture asked for last: by whom, of which device and channel (device 0: none).
    QPointer<QObject> m_captureRequester;
    long m_captureDevice = 0;
    int m_captureChannel = 0;
    std::map<const char*, BufferReads> m_reads;
    QTimer m_builder;
};
