/*
 * Holds the local client accounts in a map by id and writes each change to the SQLite table Users
 * first, then to the map. Passwords are deciphered when a row is loaded and enciphered when it is
 * written, so a login check compares plain bytes in memory without touching the database. One
 * recursive mutex guards the map, the walk cursor, the set of unusable passwords and the retired
 * records. A record that leaves the map moves to the retired list instead of being deleted,
 * because lookups hand out raw pointers to it.
 */
#include "core/stores/UserInfoManager.h"

#include "core/base/AppPaths.h"
#include "core/base/Cipher.h"
#include "core/base/CodePage.h"
#include "core/base/DebugLog.h"
#include "core/base/LibraryParts.h"
#include "core/base/Secrets.h"
#include "core/stores/DataDirectory.h"
#include "core/stores/StoreBase.h"

#include <QDebug>
#include <QDir>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstring>
#include <mutex>
#include <set>

// userFromRow() reads the columns by position: 0 ID, 1 Name, 2 Password, 3 Type, 4 Right. UNIQUE
// on Name is what lets updateUser() tell a name already in use from other failures.
const char* const CUserInfoManager::kCreateUsers =
    "CREATE TABLE Users (ID INTEGER PRIMARY KEY AUTOINCREMENT,Name VARCHAR(64) NOT NULL UNIQUE,Password "
    "VARCHAR(64),Type INTEGER NOT NULL,Right INTEGER NOT NULL)";

namespace {

const QString kSelectAll = QStringLiteral("SELECT * FROM Users");
// An administrator is recognised by Type 0, not by the name.
const QString kSelectAdmin = QStringLiteral("SELECT * FROM Users WHERE Type=0");
const QString kInsertUser =
    QStringLiteral("INSERT INTO Users (Name, Password, Type, Right)VALUES(?,?, ?, ?)");
const QString kSelectByName = QStringLiteral("SELECT * FROM Users WHERE name=?");
// Type is not among the columns set, so an update cannot change it; updateUser() keeps the cached
// Type in step with that.
const QString kUpdateUser = QStringLiteral("UPDATE Users SET Name=?,Password=?, Right=? WHERE ID=?");
const QString kDeleteByName = QStringLiteral("DELETE From Users WHERE name=?");
const QString kDeleteById = QStringLiteral("DELETE From Users WHERE ID=?");

// Hex ciphertext of a password (client key); empty when it does not fit the work buffer.
QByteArray encipher(const QByteArray& plain)
{
    char hex[pelko::kPasswordHexBufferSize] = {};
    // The empty result is still written to the Password column by the callers, which then mark the
    // password as unusable, so the account exists but no password opens it.
    if (!pelko::encryptToHex(plain.constData(), hex, sizeof hex))
        return {};
    return QByteArray(hex);
}

// The users database: a new table gets the built-in administrator row.
class UsersDatabase final : public CStoreBase
{
public:
    UsersDatabase()
        : CStoreBase(QString::fromLatin1(CUserInfoManager::kConnectionName),
                     QString::fromLatin1(CUserInfoManager::kFileName),
                     {QString::fromLatin1(CUserInfoManager::kCreateUsers)})
    {
        // Replaces the base's per-user data directory, which is empty before a login, while the
        // accounts are needed to log in.
        setDirectoryProvider([] { return CUserInfoManager::directory(); });
    }

protected:
    void onOpened(QSqlDatabase& db, const QStringList&) override
    {
        // Without an administrator nobody could manage the users again: a table that has none (a
        // new one, or one whose administrator row was removed) gets the row of the first run.
        QSqlQuery admin(db);
        // A failed query returns here too: the row is added only when the table was read and
        // surely has no administrator.
        if (!admin.exec(kSelectAdmin) || admin.next())
            return;
        const QByteArray hex = encipher(pelko::secrets().defaultAdminPassword);
        QSqlQuery insert(db);
        // Name is UNIQUE, so when an account of another Type already bears the administrator's
        // name this insert fails, and the failure is only logged.
        insert.prepare(kInsertUser);
        insert.addBindValue(QString::fromLatin1(CUserInfoManager::kAdminName));
        insert.addBindValue(QString::fromLatin1(hex));
        insert.addBindValue(0);
        insert.addBindValue(CUserInfoManager::kAdminRights);
        if (!insert.exec())
            qCDebug(lcPelkoStores) << "users: adding the administrator failed:" << insert.lastError().text();
    }
};

bool isUniqueViolation(const QSqlError& error)
{
    // SQLITE_CONSTRAINT_UNIQUE (2067) when extended codes are on, SQLITE_CONSTRAINT (19) otherwise;
    // older engines word it "column Name is not unique".
    const QString code = error.nativeErrorCode();
    // Code 19 stands for every kind of constraint, NOT NULL among them, so it counts only when the
    // text speaks of uniqueness as well.
    const QString text = error.databaseText();
    return code == QLatin1String("2067") ||
           (code == QLatin1String("19") && text.contains(QLatin1String("UNIQUE"), Qt::CaseInsensitive)) ||
           text.contains(QLatin1String("is not unique")) ||
           text.startsWith(QLatin1String("UNIQUE constraint failed"));
}

// A user read from its row. The whole Password column is deciphered, so a password of any length
// that fits the field comes back whole. usable is false when the column holds nothing this store
// writes (NULL, empty, not hex of whole blocks, or a plain text that does not fit the field): such
// a password is kept empty in memory and matches no password at login.
std::unique_ptr<Pelko_UserInfo> userFromRow(const QSqlQuery& row, bool* usable)
{
    auto user = std::make_unique<Pelko_UserInfo>();
    std::memset(user.get(), 0, sizeof *user);
    user->ID = row.value(0).toInt();
    // Names are Unicode in the database and local 8-bit text in memory. The lookups compare bytes,
    // so a record from a row and one from addUser() have to use the same form.
    pelko::copyToField(user->Name, row.value(1).toString().toLocal8Bit());
    const QVariant column = row.value(2);
    const QByteArray hex = column.isNull() ? QByteArray() : column.toString().toLatin1();
    *usable = !hex.isEmpty() && pelko::decryptFromHex(hex.constData(), user->Password, sizeof user->Password);
    // Wipes whatever a failed decipher left in the field, so that the password reads as empty.
    if (!*usable)
        std::memset(user->Password, 0, sizeof user->Password);
    user->AccountType = 0;
    user->Type = row.value(3).toInt();
    user->Right = row.value(4).toInt();
    return user;
}

} // namespace

CUserInfoManager* CUserInfoManager::instance()
{
    return pelko::libraryParts().userStore.get([] {
        // The users are loaded before the pointer leaves the factory. The result is not checked:
        // when the SELECT fails the store starts with an empty cache, and a later loadUsers() can
        // fill it.
        auto* store = new CUserInfoManager;
        store->loadUsers();
        return store;
    });
}

void CUserInfoManager::destroyInstance()
{
    // The destructor is private, so the deleting function is a lambda written inside a member,
    // where it has access.
    pelko::endLibraryPart(&pelko::LibraryParts::userStore, [](CUserInfoManager* object) { delete object; });
}

QString CUserInfoManager::directory()
{
    return QDir(pelko::appDirectory() + QStringLiteral("/data/users")).absolutePath();
}

CUserInfoManager::CUserInfoManager() : m_store(std::make_unique<UsersDatabase>())
{
    // Has to come before the open below: SQLite creates a missing database file but not a missing
    // folder.
    pelko::makePrivateDirectories(QDir(pelko::appDirectory()).absolutePath(),
                                  {QStringLiteral("data"), QStringLiteral("users")});
    // Opens the file now, so the database and its administrator row exist from the first run on.
    QSqlDatabase db;
    // db itself is not used further; later statements go through the store, which finds the
    // connection of the calling thread.
    m_store->database(&db);
}

// Defaulted here and not in the header, where CStoreBase is only declared: deleting m_store needs
// the complete type.
CUserInfoManager::~CUserInfoManager() = default;

CStoreBase& CUserInfoManager::store()
{
    return *m_store;
}

// Reading and deciphering the rows runs without m_mutex, which is taken only for the exchange at
// the end, so lookups go on with the old map meanwhile. The walk cursor is not reset: a walk in
// progress continues with the next id of the new map.
bool CUserInfoManager::loadUsers()
{
    QSqlQuery rows;
    if (!m_store->exec(kSelectAll, {}, &rows))
        return false;
    // The new map is built aside and swapped in whole, so a reader never sees it half filled.
    std::map<int, std::unique_ptr<Pelko_UserInfo>> loaded;
    std::set<int> unusable;
    while (rows.next()) {
        bool usable = false;
        std::unique_ptr<Pelko_UserInfo> user = userFromRow(rows, &usable);
        const int id = user->ID;
        if (loaded.emplace(id, std::move(user)).second && !usable) // an id present keeps the first record
            unusable.insert(id);
    }
    QMutexLocker lock(&m_mutex);
    // The old records go to the retired list before the map is assigned, since the assignment
    // would delete them under pointers already handed out. The iterator steps on before
    // retireLocked() erases its element, which would make it invalid.
    for (auto it = m_users.begin(); it != m_users.end();)
        retireLocked(it++);
    m_users = std::move(loaded);
    m_unusablePasswords = std::move(unusable);
    return true;
}

// Stores the row first and caches it only once its id is known, so a user the database refused,
// for a duplicate name for instance, never appears in memory.
int CUserInfoManager::addUser(const Pelko_UserInfo& record)
{
    const QByteArray name = pelko::fieldBytes(record.Name);
    const QByteArray hex = encipher(pelko::fieldBytes(record.Password));
    if (!m_store->exec(kInsertUser,
                       {QString::fromLocal8Bit(name), QString::fromLatin1(hex), record.Type, record.Right}))
        return 0;
    // The id is generated by the database, so the row is read back by its unique name to learn it.
    QSqlQuery row;
    if (!m_store->exec(kSelectByName, {QString::fromLocal8Bit(name)}, &row) || !row.next())
        return 0;
    const int id = row.value(0).toInt();
    auto user = std::make_unique<Pelko_UserInfo>(record);
    user->ID = id;
    user->AccountType = 0;
    QMutexLocker lock(&m_mutex);
    // The lock was not held during the insert, so a reload on another thread may have cached the
    // new row already. That record is retired first, because emplace() does not replace an
    // existing entry.
    auto it = m_users.find(id);
    if (it != m_users.end())
        retireLocked(it);
    m_users.emplace(id, std::move(user));
    // Must follow retireLocked(), which removes the mark of this id.
    setPasswordUsableLocked(id, !hex.isEmpty());
    return id;
}

// Runs the UPDATE first and touches the cache only when it succeeded, so a refused name leaves the
// cached user as it was.
int CUserInfoManager::updateUser(int id, Pelko_UserInfo* record)
{
    if (!record)
        return -1;
    const QByteArray hex = encipher(pelko::fieldBytes(record->Password));
    QSqlQuery query;
    if (!m_store->exec(kUpdateUser,
                       {QString::fromLocal8Bit(pelko::fieldBytes(record->Name)), QString::fromLatin1(hex),
                        record->Right, id},
                       &query))
        return isUniqueViolation(query.lastError()) ? -2 : -1;

    QMutexLocker lock(&m_mutex);
    // The row now holds the password just written.
    setPasswordUsableLocked(id, !hex.isEmpty());
    auto it = m_users.find(id);
    if (it != m_users.end()) {
        // The row keeps its Type, so the record takes over the cached one before it is copied. The
        // copy goes into the existing object, so pointers handed out earlier show the new values.
        record->Type = it->second->Type;
        *it->second = *record;
        // The ID in the caller's record is ignored. The map key and the ID inside the record must
        // agree, because checkUser() looks up the unusable mark by the latter.
        it->second->ID = id;
        return 1;
    }
    auto user = std::make_unique<Pelko_UserInfo>(*record);
    user->ID = id;
    // The row is not read back here, so the cached copy is given Type 1, not the administrator's
    // 0.
    user->Type = 1;
    m_users.emplace(id, std::move(user));
    return 0;
}

// A DELETE that matches no row also succeeds, so true does not prove that the user existed. On
// failure the cache stays unchanged.
bool CUserInfoManager::removeUserByName(const QByteArray& name)
{
    if (!m_store->exec(kDeleteByName, {QString::fromLocal8Bit(name)}))
        return false;
    QMutexLocker lock(&m_mutex);
    for (auto it = m_users.begin(); it != m_users.end(); ++it) {
        if (pelko::fieldBytes(it->second->Name) == name) {
            retireLocked(it);
            break;
        }
    }
    return true;
}

bool CUserInfoManager::removeUserById(int id)
{
    if (!m_store->exec(kDeleteById, {id}))
        return false;
    QMutexLocker lock(&m_mutex);
    auto it = m_users.find(id);
    if (it != m_users.end())
        retireLocked(it);
    return true;
}

// Caller holds m_mutex. The mark is erased and the record moved out while the iterator is still
// valid; the erase comes last. Moving the unique_ptr leaves the record at its address.
void CUserInfoManager::retireLocked(std::map<int, std::unique_ptr<Pelko_UserInfo>>::iterator it)
{
    m_unusablePasswords.erase(it->first);
    m_retired.push_back(std::move(it->second));
    m_users.erase(it);
}

void CUserInfoManager::setPasswordUsableLocked(int id, bool usable)
{
    if (usable)
        m_unusablePasswords.erase(id);
    else
        m_unusablePasswords.insert(id);
}

// Caller holds m_mutex. Goes through the whole map, since it is ordered by id and not by name.
Pelko_UserInfo* CUserInfoManager::findByNameLocked(const QByteArray& name)
{
    for (auto& entry : m_users) {
        if (pelko::fieldBytes(entry.second->Name) == name)
            return entry.second.get();
    }
    return nullptr;
}

Pelko_UserInfo* CUserInfoManager::getUserByName(const QByteArray& name)
{
    QMutexLocker lock(&m_mutex);
    return findByNameLocked(name);
}

Pelko_UserInfo* CUserInfoManager::getUserById(int id)
{
    QMutexLocker lock(&m_mutex);
    auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : it->second.get();
}

// Puts the cursor on the smallest id and lets getNextUser() return it. That call locks m_mutex
// again while it is held here, which works only because the mutex is recursive.
Pelko_UserInfo* CUserInfoManager::getFirstUser()
{
    QMutexLocker lock(&m_mutex);
    m_cursorEnded = m_users.empty();
    if (m_cursorEnded)
        return nullptr;
    m_cursor = m_users.begin()->first;
    return getNextUser();
}

// With ids 1, 3 and 7, the cursor is 2 after user 1; lower_bound(2) finds 3 and the cursor becomes
// 4, then 7 and 8, then the end. Once ended, each call returns null until getFirstUser() starts
// again.
Pelko_UserInfo* CUserInfoManager::getNextUser()
{
    QMutexLocker lock(&m_mutex);
    if (m_cursorEnded)
        return nullptr;
    // The cursor is an id, so a user removed under it does not break the walk.
    auto it = m_users.lower_bound(m_cursor);
    if (it == m_users.end()) {
        m_cursorEnded = true;
        return nullptr;
    }
    m_cursor = it->first + 1;
    return it->second.get();
}

// The lock covers both the search and the copy, so an update on another thread cannot change the
// record halfway through.
bool CUserInfoManager::copyUserByName(const QByteArray& name, Pelko_UserInfo* out)
{
    QMutexLocker lock(&m_mutex);
    const Pelko_UserInfo* user = findByNameLocked(name);
    if (!user || !out)
        return false;
    *out = *user;
    return true;
}

bool CUserInfoManager::copyFirstUser(Pelko_UserInfo* out)
{
    QMutexLocker lock(&m_mutex);
    // Runs before out is checked, so the shared cursor moves even when out is null and the result
    // is false.
    const Pelko_UserInfo* user = getFirstUser();
    if (!user || !out)
        return false;
    *out = *user;
    return true;
}

bool CUserInfoManager::copyNextUser(Pelko_UserInfo* out)
{
    QMutexLocker lock(&m_mutex);
    const Pelko_UserInfo* user = getNextUser();
    if (!user || !out)
        return false;
    *out = *user;
    return true;
}

bool CUserInfoManager::userExists(const QByteArray& name)
{
    QMutexLocker lock(&m_mutex);
    return findByNameLocked(name) != nullptr;
}

int CUserInfoManager::checkUser(const QByteArray& name, const QByteArray& password)
{
    QMutexLocker lock(&m_mutex);
    const Pelko_UserInfo* user = findByNameLocked(name);
    if (!user)
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    // Tested before the comparison: an unusable password is held as empty text after a load, and
    // an empty password given at login would otherwise match it.
    if (m_unusablePasswords.count(user->ID))
        return PELKO_CLIENT_ERROR_INVALID_PASSWORD;
    return pelko::fieldBytes(user->Password) == password ? PELKO_CLIENT_SUCCESS
                                                         : PELKO_CLIENT_ERROR_INVALID_PASSWORD;
}

int CUserInfoManager::checkRight(const QByteArray& name, int rights)
{
    QMutexLocker lock(&m_mutex);
    const Pelko_UserInfo* user = findByNameLocked(name);
    if (!user)
        return PELKO_CLIENT_ERROR_USER_NOTEXIST;
    // Masking to 16 bits keeps the result between 0 and 65535, so it cannot be mistaken for the
    // negative error. With rights 0x10003 and a user Right of 1 the result is 1.
    return (rights & 0xFFFF) & user->Right;
}

int CUserInfoManager::userCount()
{
    QMutexLocker lock(&m_mutex);
    return int(m_users.size());
}
