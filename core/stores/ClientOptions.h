#pragma once
// What Pelko_Client_Init and Pelko_Client_RegisterAllCallback leave with the library: the option
// word, the two registrable callbacks (kept, never called) and the callback the record search
// reports through.
#include "PelkoClient.h"

#include <QMutex>

namespace pelko {

class ClientOptions
{
public:
    void setOptionWord(int word);
    int optionWord() const;
    // Kind 0 or 1 stores the callback in its slot and the user in the one user slot; other kinds
    // change nothing.
    void registerCallback(int kind, void* callback, void* user);
    void* registeredCallback(int kind) const;
    void* registeredUser() const;
    // The record search keeps a non-null callback and a non-null user value.
    void setSearchCallback(Pelko_EventCallback callback, void* user);
    Pelko_EventCallback searchCallback() const;
    void* searchUser() const;

private:
    mutable QMutex m_mutex;
    int m_optionWord = 0;
    void* m_callbacks[2] = {nullptr, nullptr};
    void* m_callbackUser = nullptr;
    Pelko_EventCallback m_searchCallback = nullptr;
    void* m_searchUser = nullptr;
};

ClientOptions& clientOptions();

} // namespace pelko
