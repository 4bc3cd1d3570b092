#pragma once
// The binding a configuration page last loaded its record for. A page saves only while that load
// still matches the window's binding: a save after a show or a new binding, before the answer is
// in, would send a record read for another device or channel, or one the library is still writing.
#include "gui/remoteconfig/ConfigTarget.h"

class LoadedTarget
{
public:
    void accept(long device, int channel)
    {
        m_device = device;
        m_channel = channel;
        m_valid = true;
    }
    void clear() { m_valid = false; }
    bool matchesBinding() const
    {
        return m_valid && m_device == ConfigTarget.lDeviceID && m_channel == ConfigTarget.nChannel;
    }

private:
    long m_device = 0;
    int m_channel = 0;
    bool m_valid = false;
};
