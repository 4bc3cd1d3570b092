/*
 * Keeps one process-wide set of client options and hands back single values, each read and write
 * going through the same mutex.
 */
#include "core/stores/ClientOptions.h"

#include <QMutexLocker>

namespace pelko {

ClientOptions& clientOptions()
{
    static ClientOptions options;
    return options;
}

void ClientOptions::setOptionWord(int word)
{
    QMutexLocker lock(&m_mutex);
    m_optionWord = word;
}

int ClientOptions::optionWord() const
{
    QMutexLocker lock(&m_mutex);
    return m_optionWord;
}

void ClientOptions::registerCallback(int kind, void* callback, void* user)
{
    if (kind != 0 && kind != 1)
        return;
    QMutexLocker lock(&m_mutex);
    m_callbacks[kind] = callback;
    // One user slot serves both kinds: registering kind 0 with user A and then kind 1 with user B
    // leaves B for both.
    m_callbackUser = user;
}

void* ClientOptions::registeredCallback(int kind) const
{
    QMutexLocker lock(&m_mutex);
    return (kind == 0 || kind == 1) ? m_callbacks[kind] : nullptr;
}

void* ClientOptions::registeredUser() const
{
    QMutexLocker lock(&m_mutex);
    return m_callbackUser;
}

void ClientOptions::setSearchCallback(Pelko_EventCallback callback, void* user)
{
    QMutexLocker lock(&m_mutex);
    // Null leaves the earlier value standing, so callback and user can be set by separate calls
    // but not cleared here.
    if (callback)
        m_searchCallback = callback;
    if (user)
        m_searchUser = user;
}

Pelko_EventCallback ClientOptions::searchCallback() const
{
    QMutexLocker lock(&m_mutex);
    return m_searchCallback;
}

void* ClientOptions::searchUser() const
{
    QMutexLocker lock(&m_mutex);
    return m_searchUser;
}

} // namespace pelko
