#pragma once
// CAutoCapture: a snapshot of every open video window at a fixed interval, each into a folder per
// device channel under the library's capture path. Switched by "GUI/AutoCapture" and
// "GUI/AutoCaptureTime"; GUI thread only.
#include <QObject>
#include <QString>

class CAutoCapture : public QObject
{
    Q_OBJECT

public:
    static CAutoCapture* instance();
    static void releaseInstance();

    // "<capture path>/<device name>_<channel + 1>/<yyyyMMddhhmmsszzz>.bmp"
    static QString capturePath(const QString& deviceName, int channel);
    // The device name as one folder name: it cannot climb out of the capture path.
    static QString folderName(const QString& deviceName);

    bool isRunning() const { return m_timerId != -1; }
    // Snapshots every open window now, as one tick of the timer does.
    void captureAll();

public slots:
    // Stops the running timer, then, when enabled, starts one of nTime seconds.
    void onAutoCapture(bool bEnable, int nTime);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    CAutoCapture() = default;
    ~CAutoCapture() override;

    int m_timerId = -1;
};
