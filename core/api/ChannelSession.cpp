#include "core/api/ChannelSession.h"

#include "core/api/DeviceNameLookup.h"

#include <QCoreApplication>

void ChannelSession::init(int index)
{
    m_renderWindow = 0;
    m_index = index;
    m_stream = 0;
    m_text[0] = '\0';
    reset();
}

int ChannelSession::reset()
{
    m_playState = Idle;
    m_kind = KindNone;
    m_assigned = 0;
    m_reopenPending = 0;
    m_deviceId = 0;
    m_channel = 0;
    m_speed = kNormalSpeed;
    m_currentFileLocal = 0;
    m_currentFileSize = 0;
    m_streamHandle = 0;
    m_playbackId = 0;
    m_currentFileBegin = 0;
    m_currentFileEnd = 0;
    m_currentTime = 0;
    m_byTime = 0;
    m_playbackSpare = 0;
    m_recording = 0;
    m_sounding = 0;
    m_openTime = 0;
    // The text is written by no path, so it stays as init left it (empty); clearing it here again
    // would only be a plain write that the program's thread and the event pump make at once.
    return 0;
}

void ChannelSession::copyState(const ChannelSession& other)
{
    m_playState = other.m_playState;
    m_kind = other.m_kind;
    m_assigned = other.m_assigned;
    m_stream = other.m_stream;
    m_reopenPending = other.m_reopenPending;
    m_deviceId = other.m_deviceId;
    m_channel = other.m_channel;
    m_speed = other.m_speed;
    m_currentFileLocal = other.m_currentFileLocal;
    m_currentFileSize = other.m_currentFileSize;
    m_streamHandle = other.m_streamHandle;
    m_playbackId = other.m_playbackId;
    m_currentFileBegin = other.m_currentFileBegin;
    m_currentFileEnd = other.m_currentFileEnd;
    m_currentTime = other.m_currentTime;
    m_byTime = other.m_byTime;
    m_playbackSpare = other.m_playbackSpare;
    m_openTime = other.m_openTime;
    m_openOrder = other.m_openOrder;
}

bool ChannelSession::deviceName(QString* out) const
{
    QString name;
    if (!pelko::lookupDeviceName(m_deviceId, &name))
        return false;
    if (out)
        *out = QCoreApplication::translate("ChannelSession", name.toUtf8().constData());
    return true;
}
