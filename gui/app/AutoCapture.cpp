/*
 * Saves a picture of each monitored window at a fixed interval. onAutoCapture() starts or stops
 * the timer, timerEvent() passes its ticks to captureAll(), and that walks the monitor list while
 * capturePath() names each file.
 */
#include "gui/app/AutoCapture.h"

#include "PelkoClient.h"
#include "gui/app/GlobalData.h"
#include "gui/app/GlobalLogic.h"

#include <QDateTime>
#include <QTimerEvent>
#include <cstring>

namespace {

CAutoCapture* g_instance = nullptr;

} // namespace

CAutoCapture* CAutoCapture::instance()
{
    if (!g_instance)
        g_instance = new CAutoCapture;
    return g_instance;
}

void CAutoCapture::releaseInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

CAutoCapture::~CAutoCapture()
{
    if (m_timerId != -1)
        killTimer(m_timerId);
}

QString CAutoCapture::folderName(const QString& deviceName)
{
    // Device names come from devices and operators; a separator or a "." / ".." name would put
    // the pictures somewhere else than under the capture path.
    if (deviceName == QLatin1String(".") || deviceName == QLatin1String(".."))
        return QStringLiteral("_");
    QString name = deviceName;
    // Turns a name such as "Gate/1" into "Gate_1", a single folder.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return name;
}

QString CAutoCapture::capturePath(const QString& deviceName, int channel)
{
    // Channels count from 0 but are shown from 1, so channel 0 of "Gate" goes to the folder
    // "Gate_1". The four texts go in with one arg() call, so a "%1" inside a device name is not
    // replaced in turn.
    return QStringLiteral("%1/%2_%3/%4.bmp")
        .arg(CGlobalLogic::instance()->getCapturePath(), folderName(deviceName), QString::number(channel + 1),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmsszzz")));
}

void CAutoCapture::onAutoCapture(bool bEnable, int nTime)
{
    // The old timer goes first, so a repeated call changes the interval instead of adding a second
    // timer.
    if (m_timerId != -1) {
        killTimer(m_timerId);
        m_timerId = -1;
    }
    if (bEnable) {
        const int id = startTimer(nTime * 1000);
        m_timerId = id > 0 ? id : -1;
    }
}

void CAutoCapture::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timerId)
        return;
    captureAll();
}

void CAutoCapture::captureAll()
{
    CGlobalLogic* logic = CGlobalLogic::instance();
    for (const sMonitorInfo& monitor : CGlobalData::instance()->getMonitorList()) {
        Pelko_DeviceInfo device;
        initDeviceInfo(&device);
        logic->getDeviceInfo(monitor.deviceID, &device);
        // strnlen() bounds the read by the array, so a name that fills it without a closing zero
        // is still read correctly.
        const QString name =
            QString::fromLocal8Bit(device.Name, int(strnlen(device.Name, sizeof device.Name)));
        // Results are not looked at: a window that does not play simply gives no picture.
        logic->captureByWnd(monitor.wndNo, 0, capturePath(name, monitor.channel));
    }
}
