#pragma once
// The client users store: the people who may log in to the client, each with a password and a
// rights mask. One database for all local accounts, "data/users/users.db" under the application
// directory, whoever is logged in. Every user is cached in memory in id order and changes are
// written through; passwords are plain in memory and enciphered (client key) in the database.
//
// Lookups return the cached record; records dropped by a reload or a removal stay allocated until
// the store goes, so a pointer handed out earlier never dangles. Callers on other threads should
// prefer the copying forms, which copy under the lock.
#include "PelkoClient.h"

#include <QByteArray>
#include <QMutexLocker>
#include <QString>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

class CStoreBase;

class CUserInfoManager
{
public:
    static constexpr const char* kConnectionName = "users";
    static constexpr const char* kFileName = "users.db";
    static const char* const kCreateUsers;
    // Name, type and rights of the row a new database gets; its password is a setting
    // (pelko::secrets().defaultAdminPassword).
    static constexpr const char* kAdminName = "admin";
    static constexpr int32_t kAdminRights = 65535;

    // The store, created on first call: the directory is made, the database opened (with the
    // administrator row when the table is new) and the users loaded.
    static CUserInfoManager* instance();
    // Deletes the store (tests and the runtime's end); the next instance() starts afresh.
    static void destroyInstance();
    // Absolute path of "data/users" under the application directory.
    static QString directory();

    // Replaces the cached users from the database; false (cache unchanged) when the SELECT fails.
    bool loadUsers();
    // Name, Password, Type and Right of record are used. The new id, or 0 when not stored.
    int addUser(const Pelko_UserInfo& record);
    // Writes Name, Password and Right of record to user id. 1 updated; 0 the id was not cached (a
    // cached copy is made); -2 the new name is used by another user; -1 any other failure. On 1
    // the record's Type is set to the stored one.
    int updateUser(int id, Pelko_UserInfo* record);
    // True when the DELETE ran; the first cached user of that name leaves the cache.
    bool removeUserByName(const QByteArray& name);
    bool removeUserById(int id);

    // Byte-for-byte name comparison, first in id order; null when none.
    Pelko_UserInfo* getUserByName(const QByteArray& name);
    Pelko_UserInfo* getUserById(int id);
    // Shared cursor in id order; null at the end.
    Pelko_UserInfo* getFirstUser();
    Pelko_UserInfo* getNextUser();

    // Copying forms: true and *out filled under the lock.
    bool copyUserByName(const QByteArray& name, Pelko_UserInfo* out);
    bool copyFirstUser(Pelko_UserInfo* out);
    bool copyNextUser(Pelko_UserInfo* out);
    bool userExists(const QByteArray& name);

    // -8 unknown user; 1 when password equals the stored one byte for byte; -7 otherwise, and
    // always -7 for a user whose stored password could not be deciphered.
    int checkUser(const QByteArray& name, const QByteArray& password);
    // -8 unknown user; else the low 16 bits of rights AND the user's Right.
    int checkRight(const QByteArray& name, int rights);

    int userCount();
    CStoreBase& store();

private:
    CUserInfoManager();
    ~CUserInfoManager();
    CUserInfoManager(const CUserInfoManager&) = delete;
    CUserInfoManager& operator=(const CUserInfoManager&) = delete;

    Pelko_UserInfo* findByNameLocked(const QByteArray& name);
    void retireLocked(std::map<int, std::unique_ptr<Pelko_UserInfo>>::iterator it);
    void setPasswordUsableLocked(int id, bool usable);

    std::map<int, std::unique_ptr<Pelko_UserInfo>> m_users;
    std::recursive_mutex m_mutex; // standard, so the thread checker follows it
    // Cursor: the smallest id not yet returned; ended when the walk is over.
    int m_cursor = 0;
    bool m_cursorEnded = true;
    std::vector<std::unique_ptr<Pelko_UserInfo>> m_retired;
    // Users whose stored password could not be deciphered: they match no password.
    std::set<int> m_unusablePasswords;
    std::unique_ptr<CStoreBase> m_store;
};
