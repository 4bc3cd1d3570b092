#pragma once
// CEncodeConfig: the "Encode Config" function of the configuration window. One tab, "Media", the
// stream encode page; Apply saves it, OK saves it and returns to the main panel, Cancel returns
// without a save. The container relays the stream page's bit-rate queries to the window and the
// answers back. The snapshot encode page is created beside the tabs and stays hidden.
#include <QWidget>

class QTabWidget;
class QToolButton;
class CEncodeMediaConfig;
class CEncodeSnapShotConfig;

class CEncodeConfig : public QWidget
{
    Q_OBJECT

public:
    explicit CEncodeConfig(QWidget* parent);

    QTabWidget* tabs() const { return m_tabs; }
    CEncodeMediaConfig* mediaPage() const { return m_media; }
    CEncodeSnapShotConfig* snapShotPage() const { return m_snapShot; }
    QToolButton* applyButton() const { return m_apply; }
    QToolButton* okButton() const { return m_ok; }
    QToolButton* cancelButton() const { return m_cancel; }

signals:
    void getConfig(int nType, char* pBuffer, int nLength);
    void saveConfig(int nType, char* pBuffer, int nLength);
    void updateMediaConfig(int value);
    void updateEncodeSnapShotConfig();
    void notifySaveConfigResult(int nType, int nResult);
    void returnToMainPanel();
    void updateEncodeBitRateValue(int stream, char* values, int status);
    void updateQualifiedRate(int stream, char* values);
    void getCodeStearmValue(char* record, int channel, int stream, int* values);
    void getCodeStreamValueByFrameChanged(char* record, int channel, char* format, int stream, int* values);
    void getDeviceInfo(char* info);
    void updateCapturePic(QString path);

public slots:
    void onOk();
    void onApply();
    void onConcel();
    void tabCurrentChanged(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTabWidget* m_tabs = nullptr;
    CEncodeMediaConfig* m_media = nullptr;
    CEncodeSnapShotConfig* m_snapShot = nullptr;
    QToolButton* m_apply = nullptr;
    QToolButton* m_ok = nullptr;
    QToolButton* m_cancel = nullptr;
};
