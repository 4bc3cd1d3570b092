/*
 * Keeps two kinds of user data in memory and moves each to and from one XML document: a profile
 * with a vector of devices, and a map of user names keyed by id. Saving builds an element tree and
 * hands it to saveUserXml; loading parses through loadUserXml first and only then empties the
 * container it is about to fill. The password is enciphered on the way out and deciphered on the
 * way in, so the object holds plain text. Each class has one cursor for its first/next walk, so
 * two walks over the same object disturb each other, and methods that erase or replace entries
 * have to keep that cursor valid.
 */
#include "core/stores/XmlUserInfo.h"

#include "core/base/Cipher.h"
#include "core/base/CodePage.h"
#include "core/base/Secrets.h"
#include "core/stores/XmlFile.h"

#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace pelko::xmluser;

namespace {

TiXmlDocument newDocument()
{
    // The document starts with its declaration because children are written in the order they are
    // linked; the callers link their root after it.
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    return document;
}

// A profile with its devices, or a list of names: small documents.
constexpr qint64 kDocumentBytes = pelko::xmlguard::kSmallFileBytes;

void setUnsigned(TiXmlElement* element, const char* name, uint32_t value)
{
    // Ids go through text because the int form of SetAttribute would write those above 2147483647
    // as negative: 3000000000 would become -1294967296. The largest value, 4294967295, needs 10
    // digits and the terminator, so 16 bytes are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    element->SetAttribute(name, text);
}

// Leading decimal digits, 0 when none.
int32_t toInt(const char* text)
{
    // A leading minus sign is read as well, so negative types, powers and ports come back as save
    // wrote them.
    return int32_t(std::atoi(text));
}

uint32_t toUnsigned(const char* text)
{
    return uint32_t(std::strtoul(text, nullptr, 10));
}

QByteArray encipherPassword(const char* plain)
{
    // Must use the same key as decipherPassword, or a saved document no longer yields its
    // password.
    return pelko::encryptPasswordHex(QByteArray(plain), pelko::secrets().clientKey);
}

// The stored cipher text, or, for a document written before passwords were enciphered, the text
// as it stands.
QByteArray decipherPassword(const char* stored)
{
    QByteArray plain;
    // A false result is the only sign that the text was stored in clear; there is no marker in the
    // document.
    if (pelko::decryptPasswordHex(QByteArray(stored), pelko::secrets().clientKey, &plain))
        return plain;
    return QByteArray(stored);
}

} // namespace

// ---- CXmlUserInfo -------------------------------------------------------------------------------

int CXmlUserInfo::findDevice(const char* ip) const
{
    if (!ip)
        return -1;
    for (size_t n = 0; n < m_devices.size(); ++n) {
        if (std::strncmp(m_devices[n].DeviceIP, ip, sizeof m_devices[n].DeviceIP) == 0)
            return int(n);
    }
    return -1;
}

int CXmlUserInfo::addDevice(const CXmlUserDevice& device)
{
    if (findDevice(device.DeviceIP) >= 0)
        return -1;
    m_devices.push_back(device);
    return 0;
}

int CXmlUserInfo::updateDevice(const CXmlUserDevice& device)
{
    const int position = findDevice(device.DeviceIP);
    if (position < 0)
        return -1;
    m_devices[size_t(position)] = device;
    return 0;
}

int CXmlUserInfo::removeDevice(const CXmlUserDevice& device)
{
    const int position = findDevice(device.DeviceIP);
    if (position < 0)
        return -1;
    m_devices.erase(m_devices.begin() + position);
    // The walk goes on with the entry that followed the removed one.
    if (size_t(position) <= m_cursor && m_cursor > 0)
        --m_cursor;
    return 0;
}

bool CXmlUserInfo::hasDevice(const char* ip) const
{
    return findDevice(ip) >= 0;
}

int CXmlUserInfo::firstDevice(CXmlUserDevice* out)
{
    m_cursor = 0;
    if (m_devices.empty())
        return -1;
    if (out)
        *out = m_devices.front();
    return 0;
}

int CXmlUserInfo::nextDevice(CXmlUserDevice* out)
{
    // The first test stops the cursor from moving once it is past the end, so repeated calls keep
    // returning -1. With 2 devices and the cursor on 1, the increment gives 2 and the walk ends
    // there.
    if (m_cursor >= m_devices.size() || ++m_cursor >= m_devices.size())
        return -1;
    if (out)
        *out = m_devices[m_cursor];
    return 0;
}

int CXmlUserInfo::clearDevices()
{
    m_devices.clear();
    m_cursor = 0;
    return 0;
}

int CXmlUserInfo::copyFrom(const CXmlUserInfo* other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    UserID = other->UserID;
    UserType = other->UserType;
    UserPower = other->UserPower;
    std::memcpy(UserName, other->UserName, sizeof UserName);
    std::memcpy(UserPassword, other->UserPassword, sizeof UserPassword);
    std::memcpy(PicturePath, other->PicturePath, sizeof PicturePath);
    std::memcpy(UserPhone, other->UserPhone, sizeof UserPhone);
    // The devices are copied by value, so later changes to either object don't reach the other.
    // The walk starts over, since the old position meant an entry of the replaced list.
    m_devices = other->m_devices;
    m_cursor = 0;
    return 0;
}

std::unique_ptr<CXmlUserInfo> CXmlUserInfo::clone() const
{
    auto out = std::make_unique<CXmlUserInfo>();
    out->copyFrom(this);
    return out;
}

int CXmlUserInfo::save(const char* path) const
{
    if (!path)
        return kNoPath;
    TiXmlDocument document = newDocument();
    auto* root = new TiXmlElement("Userinfo");
    // SetAttribute copies the text, so the temporary byte array may end with the statement.
    root->SetAttribute("UserName", pelko::fieldBytes(UserName).constData());
    root->SetAttribute("PicturePath", pelko::fieldBytes(PicturePath).constData());
    root->SetAttribute("UserPhone", pelko::fieldBytes(UserPhone).constData());
    root->SetAttribute("UserPassword",
                       encipherPassword(pelko::fieldBytes(UserPassword).constData()).constData());
    setUnsigned(root, "UserID", UserID);
    root->SetAttribute("UserType", int(UserType));
    root->SetAttribute("UserPower", int(UserPower));
    for (const CXmlUserDevice& device : m_devices) {
        auto* element = new TiXmlElement("UserDevice");
        element->SetAttribute("DeviceName", pelko::fieldBytes(device.DeviceName).constData());
        element->SetAttribute("DeviceIP", pelko::fieldBytes(device.DeviceIP).constData());
        element->SetAttribute("DeviceType", int(device.DeviceType));
        element->SetAttribute("DevicePort", int(device.DevicePort));
        root->LinkEndChild(element);
    }
    // LinkEndChild passes ownership to the document, which frees the root and its device elements
    // when it goes out of scope.
    document.LinkEndChild(root);
    return pelko::saveUserXml(document, path) ? kOk : kUnreadable;
}

int CXmlUserInfo::load(const char* path)
{
    if (!path)
        return kNoPath;
    TiXmlDocument document;
    if (!pelko::loadUserXml(path, kDocumentBytes, &document))
        return kUnreadable;
    // From here on the old devices are gone, even if the load then fails for want of a root or an
    // attribute.
    clearDevices();
    const TiXmlElement* root = document.FirstChildElement("Userinfo");
    if (!root)
        return kNoRoot;
    const char* name = root->Attribute("UserName");
    const char* picture = root->Attribute("PicturePath");
    const char* phone = root->Attribute("UserPhone");
    const char* password = root->Attribute("UserPassword");
    // All seven root attributes are checked before the first field is assigned, so a failure here
    // leaves the old profile fields whole. Texts are tested first: with both UserPhone and UserID
    // missing the result is -402, not -401.
    if (!name || !picture || !phone || !password)
        return kMissingText;
    const char* id = root->Attribute("UserID");
    const char* type = root->Attribute("UserType");
    const char* power = root->Attribute("UserPower");
    if (!id || !type || !power)
        return kMissingInteger;
    UserID = toUnsigned(id);
    UserType = toInt(type);
    UserPower = toInt(power);
    pelko::copyToField(UserName, name);
    pelko::copyToField(PicturePath, picture);
    pelko::copyToField(UserPhone, phone);
    pelko::copyToField(UserPassword, decipherPassword(password));
    for (const TiXmlElement* element = root->FirstChildElement("UserDevice"); element;
         element = element->NextSiblingElement("UserDevice")) {
        const char* deviceName = element->Attribute("DeviceName");
        const char* ip = element->Attribute("DeviceIP");
        // By now the profile fields are already replaced. If the third device lacks its DeviceIP,
        // the new profile and the first two devices stay.
        if (!deviceName || !ip)
            return kMissingText;
        const char* deviceType = element->Attribute("DeviceType");
        const char* port = element->Attribute("DevicePort");
        if (!deviceType || !port)
            return kMissingInteger;
        CXmlUserDevice device;
        pelko::copyToField(device.DeviceName, deviceName);
        pelko::copyToField(device.DeviceIP, ip);
        device.DeviceType = toInt(deviceType);
        device.DevicePort = toInt(port);
        // Appended without the duplicate check of addDevice; if a document repeats a DeviceIP,
        // lookups meet the first one.
        m_devices.push_back(device);
    }
    return kOk;
}

// ---- CXmlUserList -------------------------------------------------------------------------------

int CXmlUserList::addUser(const CXmlUserEntry& user)
{
    // Decoded to QString so that letter case is ignored beyond ASCII too, which a byte comparison
    // can't do.
    const QString name = QString::fromUtf8(pelko::fieldBytes(user.UserName));
    for (const auto& entry : m_users) {
        if (QString::fromUtf8(pelko::fieldBytes(entry.second.UserName)).compare(name, Qt::CaseInsensitive) ==
            0)
            return -1;
    }
    // A loaded document may hold ids at or past the counter; a new user never takes one of them.
    while (m_users.count(m_globalId))
        ++m_globalId;
    // The caller's UserID is ignored. With the counter at 1 and ids 1 and 2 taken, the entry is
    // stored under 3, 3 is returned and the counter moves to 4.
    CXmlUserEntry stored = user;
    stored.UserID = int32_t(m_globalId);
    m_users[m_globalId] = stored;
    return int(m_globalId++);
}

int CXmlUserList::removeUser(const char* name)
{
    if (!name)
        return -1;
    for (auto it = m_users.begin(); it != m_users.end(); ++it) {
        // Letter case counts here, unlike in addUser: with "Anna" listed, adding "anna" is
        // refused, yet removing "anna" finds nothing.
        if (std::strncmp(it->second.UserName, name, sizeof it->second.UserName) == 0) {
            if (it == m_cursor)
                m_cursor = m_users.end();
            m_users.erase(it);
            return 0;
        }
    }
    return -1;
}

int CXmlUserList::removeUser(int32_t id)
{
    auto it = m_users.find(uint32_t(id));
    if (it == m_users.end())
        return -1;
    // Erasing a map entry invalidates only iterators to that entry, so the cursor needs care just
    // when it stands there. It then goes to the end, and next returns -1 until first is called
    // again.
    if (it == m_cursor)
        m_cursor = m_users.end();
    m_users.erase(it);
    return 0;
}

int CXmlUserList::getUser(int32_t id, CXmlUserEntry* out) const
{
    // The cast undoes the one made when the entry was stored: key 3000000000 is handed out as
    // -1294967296 and converts back to the same key.
    auto it = m_users.find(uint32_t(id));
    if (it == m_users.end())
        return -1;
    if (out)
        *out = it->second;
    return 0;
}

int CXmlUserList::first(CXmlUserEntry* out)
{
    m_cursor = m_users.begin();
    if (m_cursor == m_users.end())
        return -1;
    if (out)
        *out = m_cursor->second;
    return 0;
}

int CXmlUserList::next(CXmlUserEntry* out, bool removeCurrent)
{
    if (m_cursor == m_users.end())
        return -1;
    // erase returns the following entry, so a walk can drop entries as it goes; calling removeUser
    // on the current one would end the walk instead.
    if (removeCurrent)
        m_cursor = m_users.erase(m_cursor);
    else
        ++m_cursor;
    if (m_cursor == m_users.end())
        return -1;
    if (out)
        *out = m_cursor->second;
    return 0;
}

int CXmlUserList::clear()
{
    // The id counter is left alone, so ids given out before the clearing aren't given out again by
    // addUser.
    m_users.clear();
    m_cursor = m_users.end();
    return 0;
}

int CXmlUserList::copyFrom(const CXmlUserList* other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    m_users = other->m_users;
    // An iterator belongs to its own map, so the other list's cursor can't be taken over; the copy
    // has no current entry until first is called.
    m_cursor = m_users.end();
    m_globalId = other->m_globalId;
    return 0;
}

std::unique_ptr<CXmlUserList> CXmlUserList::clone() const
{
    auto out = std::make_unique<CXmlUserList>();
    out->copyFrom(this);
    return out;
}

int CXmlUserList::save(const char* path) const
{
    if (!path)
        return kNoPath;
    TiXmlDocument document = newDocument();
    auto* root = new TiXmlElement("Userinfo");
    auto* global = new TiXmlElement("GlobalID");
    // The counter is saved beside the users so that the id of a removed last user isn't reused
    // after a reload.
    setUnsigned(global, "ID", m_globalId);
    root->LinkEndChild(global);
    for (const auto& entry : m_users) {
        auto* element = new TiXmlElement("User");
        setUnsigned(element, "UserID", entry.first);
        element->SetAttribute("UserName", pelko::fieldBytes(entry.second.UserName).constData());
        root->LinkEndChild(element);
    }
    document.LinkEndChild(root);
    return pelko::saveUserXml(document, path) ? kOk : kUnreadable;
}

int CXmlUserList::load(const char* path)
{
    if (!path)
        return kNoPath;
    TiXmlDocument document;
    if (!pelko::loadUserXml(path, kDocumentBytes, &document))
        return kUnreadable;
    clear();
    const TiXmlElement* root = document.FirstChildElement("Userinfo");
    if (!root)
        return kNoRoot;
    // GlobalID may be absent; the counter then keeps its present value, and addUser steps over ids
    // already taken.
    if (const TiXmlElement* global = root->FirstChildElement("GlobalID")) {
        const char* id = global->Attribute("ID");
        if (!id)
            return kMissingInteger;
        m_globalId = toUnsigned(id);
    }
    for (const TiXmlElement* element = root->FirstChildElement("User"); element;
         element = element->NextSiblingElement("User")) {
        const char* id = element->Attribute("UserID");
        if (!id)
            return kMissingInteger;
        const char* name = element->Attribute("UserName");
        if (!name)
            return kMissingText;
        CXmlUserEntry entry;
        entry.UserID = int32_t(toUnsigned(id));
        pelko::copyToField(entry.UserName, name);
        // A repeated UserID overwrites the earlier entry, so the last one in the document wins.
        // Names aren't compared here as they are in addUser.
        m_users[toUnsigned(id)] = entry;
    }
    return kOk;
}
