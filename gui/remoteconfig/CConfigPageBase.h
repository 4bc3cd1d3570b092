#pragma once
// CConfigPageBase: the base of every device configuration page. A page owns one configuration
// area of a device (its configuration type, nConfigType) and one record buffer of exactly the
// size the library uses for that type. It talks to the device only through the device
// configuration window (function page 13, CDeviceConfigWidget):
//
//   - every show disables the page (the loading overlay covers it), connects it to the window and
//     asks for the record (getConfig);
//   - the window hands the answer back through onUpdateConfig; the page fills its form from its
//     own buffer and calls the base, which enables it again;
//   - a save (onSaveConfig) validates the form, writes it into the buffer and calls the base, which
//     hands the buffer to the window (saveConfig);
//   - failed reads and all save results come back through onNotifyUpdateResult and
//     onNotifySavedResult and show as toasts.
//
// After a failed read the form holds no device values (only what it showed before, and what the
// user types): a notice on the page says so until the record arrives, with a "Read again" button
// that asks for the record again (a page without Apply, the main panel among them, has no other
// way). A device that does not offer the settings at all is told so, without the button. A save
// asked for meanwhile reads the record again, then saves once it is in; a read asked for by the
// button, a test or an operation of the page just reads again. Either way the fields the user changed since
// the failure keep what the user gave them when the record arrives: the device's values fill the others.
//
// The buffer is allocated once, by setConfigType in the derived page's constructor, and never
// moves: the library's configuration thread writes the device's answer into it between the read
// request and the answer, so the page leaves it alone while it is disabled, and writes it only in
// onSaveConfig, right before the save (the library copies a save's record when it is posted).
//
// A derived page:
//   class CAlarmOutputConfig : public CConfigPageBase {
//       ALARM_OUT_CONFIG_INFO* m_record = nullptr;
//       CAlarmOutputConfig(QWidget* parent) : CConfigPageBase(parent)
//       { setConfigType(CFG_ALARM_OUT, &m_record, sizeof(ALARM_OUT_CONFIG_INFO)); }
//       void onUpdateConfig(int type, long device, int channel, char* copy) override
//       { if (type != configType() || device != ConfigTarget.lDeviceID ...) return;
//         fill the form from *m_record; CConfigPageBase::onUpdateConfig(type, device, channel, copy); }
//       void onSaveConfig() override
//       { if (!form valid) { showMessage(...); return; } write the form into *m_record;
//         CConfigPageBase::onSaveConfig(); }
//   };
#include "gui/remoteconfig/ConfigTarget.h"
#include "gui/widgets/CLoadingWidget.h"

#include <QList>
#include <QPointer>
#include <QVariant>

class QAbstractButton;
class QComboBox;
class QLabel;

class CConfigPageBase : public CLoadingWidget
{
    Q_OBJECT

public:
    explicit CConfigPageBase(QWidget* parent = nullptr);
    ~CConfigPageBase() override;

    // Allocates the zero-filled record of `length` bytes, keeps type and length, and writes the
    // buffer's address through `record`. Called once, in the derived page's constructor; a null
    // `record` changes nothing.
    void setConfigType(int type, char** record, int length);
    template <typename Record> void setConfigType(int type, Record** record, int length)
    {
        if (!record)
            return;
        char* buffer = nullptr;
        setConfigType(type, &buffer, length);
        *record = reinterpret_cast<Record*>(buffer);
    }

    // True once the device's record is in the buffer: false from each read request until its
    // answer, and after a failed read (the buffer then holds zeros, not the device's settings).
    bool recordLoaded() const { return m_recordLoaded; }
    // Whether the page's own read into its buffer is still on its way (answered or failed: not).
    bool readPending() const { return m_readPending; }
    // What a refused call does once the record it waits for arrives after a failed read.
    enum class OnceRead
    {
        Save,   // the page's save (onSaveConfig) runs again
        Nothing // the call stays refused; the user asks again
    };
    // A save or test of a page whose record has not arrived would send what is not the device's:
    // returns true when the record is not loaded, and then refuses (refuseNotLoaded).
    bool refuseUntilLoaded(OnceRead then = OnceRead::Save);
    // The refusal: after a failed read the record is asked for again (then as given), otherwise
    // the toast says that nothing was saved.
    void refuseNotLoaded(OnceRead then = OnceRead::Save);
    static QString notLoadedText();
    static QString readingAgainText(OnceRead then);
    // The last read of the page failed and none is on its way: the form holds no device values.
    bool readFailed() const { return m_readFailed; }
    // The notice that says so; null while the page is not in that state.
    QLabel* readFailedNotice() const { return m_notice; }
    // The notice's "Read again" button; null while there is no notice, hidden when the device does
    // not offer the settings.
    QAbstractButton* readAgainButton() const { return m_readAgain; }
    static QString readFailedText();
    static QString notOfferedText();
    // Asks for the record again after a failed read (the notice's button); what the user changed
    // since the failure is kept. Nothing while no read failed or one is on its way.
    void readAgain();
    // A number field of the page (kit::boundNumber) holding a number outside its bounds: shows
    // the toast naming the field and returns true. The base's save refuses so for every page.
    bool refuseOutOfBounds();

    int configType() const { return m_configType; }
    char* configBuffer() const { return m_buffer; }
    int configLength() const { return m_length; }

    // One byte per channel (128 bytes, zeroed first) from the Qt::UserRole data of the box's items
    // (at most 128); true when any byte is greater than 0. A null box gives false.
    static bool comboFlagsToBuffer(char* flags, QComboBox* box);

    // The texts of the result toasts: "<name> Get Config <result>" and "<name> Save Config
    // <result>", the name empty for types without one.
    static QString updateResultText(int type, int result);
    static QString savedResultText(int type, int result);

signals:
    void getConfig(int nType, char* pBuffer, int nLength);
    void saveConfig(int nType, char* pBuffer, int nLength);

public slots:
    virtual void onUpdateConfig(int nType, long lDeviceID, int nChannel, char* pConfig);
    virtual void onSaveConfig();
    virtual void onNotifyUpdateResult(int nType, int nResult);
    virtual void onNotifySavedResult(int nType, int nResult);

protected:
    void showEvent(QShowEvent* event) override;
    // True while a page fills its form from a record read again after a failed read: what the
    // user changed since the failure is put back over it once the page has filled it (a page
    // keeps its own changes of the record that have no field the same way).
    bool keepingTypedValues() const { return m_rereading && !m_readPending; }
    // Whether the device offers the page's settings to this program, after a read that failed with
    // `result`: when not, reading again cannot help and the notice says what the user can do.
    virtual bool settingsOffered(int result) const;
    // A read afresh is asked for (a show, a new binding): the last failure and what was typed since
    // are forgotten and its notice goes.
    void forgetReadFailure();
    // The failed read's notice goes below the page's column instead of on top of it: a page of
    // buttons in a scrolling column (the main panel) keeps its buttons where they are, clear of the
    // toast that tells the failure near the window's bottom.
    void setReadFailedNoticeBelow(bool below) { m_noticeBelow = below; }

private slots:
    // A read into this page's buffer was asked for, and the record it asked for arrived.
    void onReadAsked(int type, char* buffer, int length);
    void onReadAnswered(const char* buffer);

private:
    // A field of the form and what it holds (for a list: its row, and its text and data).
    struct FieldValue
    {
        QPointer<QWidget> field;
        QVariant value;
        QString text;
        QVariant data;
        bool operator==(const FieldValue& other) const;
    };
    QList<FieldValue> fieldValues() const;
    void restore(const QList<FieldValue>& typed);
    // Shows the failed read's notice, or takes it away; `result` is the failed read's.
    void showReadFailed(bool failed, int result = 0);
    void connectToWindow();

    int m_configType = 0;
    char* m_buffer = nullptr;
    int m_length = 0;
    bool m_recordLoaded = false;
    // The library may still write into the buffer: it outlives the page until the library ends.
    bool m_readPending = false;
    bool m_readFailed = false;
    bool m_rereading = false; // the record was asked for again after a failed read
    OnceRead m_onceRead = OnceRead::Nothing;
    QList<FieldValue> m_failedForm; // the form as the failed read left it
    QList<FieldValue> m_typed;      // what the user changed since, taken when the record is asked again
    QWidget* m_noticeBox = nullptr; // the notice and its button, in the page's layout
    QLabel* m_notice = nullptr;
    QAbstractButton* m_readAgain = nullptr;
    bool m_inReadAgain = false; // the notice's button is in its click
    bool m_noticeBelow = false; // the notice goes below a column of rows, not on top of it
};

// The four bytes of an IPv4 field in reverse order (its own inverse): records keep the first
// octet in the lowest byte.
int toNetworkOrder(int value);
