#pragma once
// Pieces the player faces (Dunmo, dhplay, PlayM4) share over the engine: a pair of callbacks per port
// where the engine keeps one, and the answers that read the same in every face. Header-only: each
// face library keeps its own tables.
#include "PelkoPlayer.h"

#include <cstdint>
#include <mutex>

namespace pelkoplayer::face {

// The two callbacks a face lets its caller set on one port, each with its own user pointer.
template <typename Callback> struct HookPair
{
    Callback first = nullptr;
    void* firstUser = nullptr;
    Callback second = nullptr;
    void* secondUser = nullptr;

    bool any() const { return first || second; }

    // Calls both, first then second, as callback(port, args..., user).
    template <typename... Args> void call(int32_t port, Args... args) const
    {
        if (first)
            first(port, args..., firstUser);
        if (second)
            second(port, args..., secondUser);
    }
};

// A HookPair per port, read by the engine's threads while callers change it.
template <typename Callback, int Ports> class PortHooks
{
public:
    // A copy, so that the hooks run without the lock; port must be in range.
    HookPair<Callback> at(int32_t port) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_hooks[port];
    }

    // Sets the first or second hook of a port in range; true while either is set.
    bool set(int32_t port, bool second, Callback callback, void* user)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        HookPair<Callback>& hooks = m_hooks[port];
        (second ? hooks.second : hooks.first) = callback;
        (second ? hooks.secondUser : hooks.firstUser) = user;
        return hooks.any();
    }

    static bool inRange(int32_t port) { return port >= 0 && port < Ports; }

private:
    mutable std::mutex m_mutex;
    HookPair<Callback> m_hooks[Ports];
};

template <typename Callback, int Ports> void callFileEnd(int32_t port, void* table)
{
    static_cast<const PortHooks<Callback, Ports>*>(table)->at(port).call(port);
}

// Sets one of a port's two file-end hooks; the engine's own hook is on while either is.
template <typename Callback, int Ports>
int32_t setFileEndHook(int family, PortHooks<Callback, Ports>& table, int32_t port, bool second,
                       Callback callback, void* user)
{
    // A bad port sets nothing and the engine says it is bad.
    const bool any = table.inRange(port) && table.set(port, second, callback, user);
    return PelkoPlayer_SetFileEndCallback(family, port, any ? callFileEnd<Callback, Ports> : nullptr,
                                          any ? &table : nullptr);
}

inline int32_t failWith(int family, int32_t port, int error)
{
    PelkoPlayer_SetLastError(family, port, error);
    return 0;
}

// A seek or a buffer reset drops what a stream port holds; a file port seeks by itself.
inline int32_t dropStreamBuffer(int family, int32_t port)
{
    if (PelkoPlayer_GetSource(family, port) == PELKO_PLAYER_SOURCE_FILE)
        return 1;
    return PelkoPlayer_ResetBuffer(family, port);
}

// A face's unsigned volume: a failed read is 0.
inline uint32_t volumeOf(int family, int32_t port)
{
    const int volume = PelkoPlayer_GetVolume(family, port);
    return volume < 0 ? 0u : uint32_t(volume);
}

// A face's unsigned colour region as the engine's; one past int's range is no region (-1).
inline int colorRegion(uint32_t region)
{
    return region < 0x7fffffffu ? int(region) : -1;
}

} // namespace pelkoplayer::face
