#pragma once
// The application's two callbacks a vendor connector hands device events to: alarm messages and
// lost devices. They are set and read under one lock; a reader takes a copy and calls it without
// the lock, so a callback may set the callbacks again.
#include "core/connectors/ConnectorRecords.h"

#include <mutex>

class ConnectorCallbacks
{
public:
    template <typename F> struct Slot
    {
        F callback = nullptr;
        void* user = nullptr;
    };

    void setMessage(AlarmMessageCallback callback, void* user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_message = {callback, user};
    }
    void setDisconnect(DeviceDisconnectCallback callback, void* user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_disconnect = {callback, user};
    }
    Slot<AlarmMessageCallback> message() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_message;
    }
    Slot<DeviceDisconnectCallback> disconnect() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_disconnect;
    }
    // Tells the application that the device behind loginHandle is lost.
    void reportDisconnect(int32_t loginHandle) const
    {
        const Slot<DeviceDisconnectCallback> slot = disconnect();
        if (slot.callback)
            slot.callback(0, loginHandle, slot.user);
    }

    // RegisterAllCallback of the vendor connectors: kind 0 the alarm messages (answered by whether
    // a callback was given), kind 1 the lost devices (answered by whether a user pointer was
    // given); any other kind, or a kind the connector does not take, answers 0.
    int32_t registerByKind(int32_t kind, ConnectorCallback callback, void* user, bool takesMessages = true)
    {
        if (kind == 0 && takesMessages) {
            setMessage(reinterpret_cast<AlarmMessageCallback>(callback), user);
            return callback ? 1 : 0;
        }
        if (kind == 1) {
            setDisconnect(reinterpret_cast<DeviceDisconnectCallback>(callback), user);
            return user ? 1 : 0;
        }
        return 0;
    }

private:
    mutable std::mutex m_mutex;
    Slot<AlarmMessageCallback> m_message;
    Slot<DeviceDisconnectCallback> m_disconnect;
};
