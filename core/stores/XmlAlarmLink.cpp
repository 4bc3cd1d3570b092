/*
 * Keeps the reactions to alarms in memory and converts them to and from XML. A manager owns
 * devices under a text key and alarm sets by kind; a device owns one action per kind, and an
 * action holds a list of policies. load and loadDocument parse first, then readLinks rebuilds the
 * devices through addDevice, addAction and addPolicy; save walks the tree the other way. Pointers
 * from the find and add methods stay owned by the tree. Walks use one stored cursor per object, so
 * removing the element under it ends the walk.
 */
#include "core/stores/XmlAlarmLink.h"

#include "core/stores/XmlFile.h"

#include <cstdlib>

// The build breaks if the limits declared by the class drift from those of the XML guard.
static_assert(CXmlAlarmLinkManager::kMaxFileBytes == pelko::xmlguard::kLargeFileBytes);
static_assert(CXmlAlarmLinkManager::kMaxDepth == pelko::xmlguard::kMaxDepth);

namespace {

// Element names by kind, and the order in which actions and alarm sets are read and written.
const char* elementOf(int16_t kind)
{
    // These strings are part of the file format: readLinks looks up the same names that save
    // writes, so a changed spelling makes the next load skip that action in files already saved.
    switch (kind) {
    case kAlarmSensor:
        return "AlarmSensor";
    case kMotionDetect:
        return "MotionDetecet";
    case kVideoShelter:
        return "VideoShelter";
    case kVideoLost:
        return "VideoLost";
    default:
        return nullptr;
    }
}
// A kind needs both an entry here and a name in elementOf. Kinds absent from this list are neither
// read nor saved, and one listed without a name would hand TinyXML a null element name.
const int16_t kKindOrder[] = {kMotionDetect, kVideoLost, kAlarmSensor, kVideoShelter};

// Reads the named integer attributes into the outputs; false when any is missing.
bool readAll(const TiXmlElement* element, std::initializer_list<std::pair<const char*, int*>> attributes)
{
    // Outputs are filled in order, so those before a missing attribute are already set when this
    // returns false. atoi gives 0 for text that does not start with a number, so "abc" counts as
    // present with the value 0.
    for (const auto& [name, out] : attributes) {
        const char* text = element->Attribute(name);
        if (!text)
            return false;
        *out = std::atoi(text);
    }
    return true;
}

} // namespace

// ---- Action -----------------------------------------------------------------------------------

int CXmlAlarmLinkAction::addPolicy(const CXmlAlarmLinkPolicy& policy)
{
    // Duplicates are not checked: a second policy for the same DevID and Channel is kept, but
    // find, update and remove act on the first one.
    m_policies.push_back(policy);
    return 0;
}

int CXmlAlarmLinkAction::firstPolicy(CXmlAlarmLinkPolicy* out)
{
    m_cursor = m_policies.begin();
    if (m_cursor == m_policies.end())
        return -1;
    if (out)
        *out = *m_cursor;
    return 0;
}

int CXmlAlarmLinkAction::nextPolicy(CXmlAlarmLinkPolicy* out)
{
    // The end test comes first because an end iterator must not be incremented. Once the end is
    // reached, calls keep returning -1 until firstPolicy restarts the walk.
    if (m_cursor == m_policies.end() || ++m_cursor == m_policies.end())
        return -1;
    if (out)
        *out = *m_cursor;
    return 0;
}

int CXmlAlarmLinkAction::findPolicy(int32_t device, int16_t channel, CXmlAlarmLinkPolicy* out) const
{
    for (const auto& policy : m_policies) {
        if (policy.DevID == device && policy.Channel == channel) {
            if (out)
                *out = policy;
            return 0;
        }
    }
    return -1;
}

bool CXmlAlarmLinkAction::hasPolicy(int32_t device, int16_t channel) const
{
    return findPolicy(device, channel, nullptr) == 0;
}

int CXmlAlarmLinkAction::updatePolicy(const CXmlAlarmLinkPolicy& policy)
{
    for (auto& existing : m_policies) {
        if (existing.DevID == policy.DevID && existing.Channel == policy.Channel) {
            // Replaces the whole policy, so fields the caller did not fill in overwrite the stored
            // ones too.
            existing = policy;
            return 0;
        }
    }
    return -1;
}

int CXmlAlarmLinkAction::removePolicy(int32_t device, int16_t channel)
{
    for (auto it = m_policies.begin(); it != m_policies.end(); ++it) {
        if (it->DevID == device && it->Channel == channel) {
            // Erasing invalidates the iterator, so a cursor standing on it is moved to the end
            // first. With policies A, B, C and the walk at B, removing B makes nextPolicy return
            // -1, and C is not visited.
            if (it == m_cursor)
                m_cursor = m_policies.end();
            m_policies.erase(it);
            return 0;
        }
    }
    return -1;
}

void CXmlAlarmLinkAction::clearPolicies()
{
    m_policies.clear();
    m_cursor = m_policies.end();
}

int CXmlAlarmLinkAction::copyFrom(const CXmlAlarmLinkAction* other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    m_kind = other->m_kind;
    Emap = other->Emap;
    Capture = other->Capture;
    Sound = other->Sound;
    AlarmRecord = other->AlarmRecord;
    TimeBefore = other->TimeBefore;
    TimeAfter = other->TimeAfter;
    m_policies = other->m_policies;
    // The old cursor pointed into replaced contents and the other action's cursor belongs to
    // another list, so the copy starts with no walk under way.
    m_cursor = m_policies.end();
    return 0;
}

// ---- Device -----------------------------------------------------------------------------------

CXmlAlarmLinkAction* CXmlAlarmLinkDevice::findAction(int16_t kind) const
{
    auto it = m_actions.find(kind);
    return it == m_actions.end() ? nullptr : it->second.get();
}

CXmlAlarmLinkAction* CXmlAlarmLinkDevice::addAction(int16_t kind)
{
    auto& slot = m_actions[kind];
    // An existing action of this kind is freed here with its policies, and pointers to it from
    // earlier calls dangle.
    slot = std::make_unique<CXmlAlarmLinkAction>(kind);
    return slot.get();
}

int CXmlAlarmLinkDevice::removeAction(int16_t kind)
{
    return m_actions.erase(kind) ? 0 : -1;
}

int CXmlAlarmLinkDevice::copyFrom(const CXmlAlarmLinkDevice* other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    // A device held by a manager stays under the key made when it was put there; changing these
    // three fields does not move it.
    DevID = other->DevID;
    Channel = other->Channel;
    ChannelType = other->ChannelType;
    m_actions.clear();
    // Each action gets an object of its own, so the two devices can be changed and freed
    // independently.
    for (const auto& [kind, action] : other->m_actions)
        m_actions[kind] = std::make_unique<CXmlAlarmLinkAction>(*action);
    return 0;
}

// ---- Manager ----------------------------------------------------------------------------------

QString CXmlAlarmLinkManager::keyOf(int32_t device, int16_t channel, int16_t channelType)
{
    // Device 5, channel 1, type 0 gives "5:1:0". The separators keep device 1, channel 12
    // ("1:12:0") apart from device 11, channel 2 ("11:2:0").
    return QStringLiteral("%1:%2:%3").arg(device).arg(channel).arg(channelType);
}

bool CXmlAlarmLinkManager::contains(int32_t device, int16_t channel, int16_t channelType) const
{
    return m_devices.count(keyOf(device, channel, channelType)) != 0;
}

CXmlAlarmLinkDevice* CXmlAlarmLinkManager::findDevice(int32_t device, int16_t channel,
                                                      int16_t channelType) const
{
    auto it = m_devices.find(keyOf(device, channel, channelType));
    return it == m_devices.end() ? nullptr : it->second.get();
}

CXmlAlarmLinkDevice* CXmlAlarmLinkManager::addDevice(int32_t device, int16_t channel, int16_t channelType)
{
    auto entry = std::make_unique<CXmlAlarmLinkDevice>(device, channel, channelType);
    // The plain pointer is taken before release() empties the unique_ptr. It stays valid until the
    // device is removed, cleared or replaced by one with the same three numbers.
    CXmlAlarmLinkDevice* raw = entry.get();
    putDevice(entry.release());
    return raw;
}

// Takes ownership of entry and frees a device already stored under its key. The entry must not be
// one this manager already holds, since reset() would free the very object being stored.
void CXmlAlarmLinkManager::putDevice(CXmlAlarmLinkDevice* entry)
{
    if (!entry)
        return;
    const QString key = keyOf(entry->DevID, entry->Channel, entry->ChannelType);
    auto it = m_devices.find(key);
    // The slot itself survives a replacement, yet a walk standing on it is ended, so nextDevice
    // returns null until firstDevice is called.
    if (it != m_devices.end() && it == m_cursor)
        m_cursor = m_devices.end();
    m_devices[key].reset(entry);
}

int CXmlAlarmLinkManager::removeDevice(int32_t device, int16_t channel, int16_t channelType)
{
    auto it = m_devices.find(keyOf(device, channel, channelType));
    if (it == m_devices.end())
        return -1;
    // As in removePolicy, the cursor must leave the entry before erase invalidates it.
    if (it == m_cursor)
        m_cursor = m_devices.end();
    m_devices.erase(it);
    return 0;
}

CXmlAlarmLinkDevice* CXmlAlarmLinkManager::firstDevice()
{
    m_cursor = m_devices.begin();
    return m_cursor == m_devices.end() ? nullptr : m_cursor->second.get();
}

CXmlAlarmLinkDevice* CXmlAlarmLinkManager::nextDevice()
{
    // One cursor serves all callers, so a second walk started inside a first one disturbs the
    // outer walk.
    if (m_cursor == m_devices.end() || ++m_cursor == m_devices.end())
        return nullptr;
    return m_cursor->second.get();
}

void CXmlAlarmLinkManager::clearDevices()
{
    m_devices.clear();
    m_cursor = m_devices.end();
}

CXmlAlarmSet* CXmlAlarmLinkManager::findAlarmSet(int16_t kind) const
{
    auto it = m_alarmSets.find(kind);
    return it == m_alarmSets.end() ? nullptr : it->second.get();
}

CXmlAlarmSet* CXmlAlarmLinkManager::addAlarmSet(int16_t kind)
{
    auto& slot = m_alarmSets[kind];
    // A set already stored for this kind is freed, not updated, so pointers to it dangle and its
    // settings are gone.
    slot = std::make_unique<CXmlAlarmSet>();
    slot->kind = kind;
    return slot.get();
}

int CXmlAlarmLinkManager::removeAlarmSet(int16_t kind)
{
    return m_alarmSets.erase(kind) ? 0 : -1;
}

int CXmlAlarmLinkManager::copyFrom(const CXmlAlarmLinkManager* other)
{
    if (!other)
        return -1;
    if (other == this)
        return 0;
    // Null and self are ruled out before this point, because clearing would otherwise lose the
    // entries for nothing. clearDevices also ends a walk under way in this manager.
    clearDevices();
    for (const auto& [key, device] : other->m_devices)
        m_devices[key] = std::make_unique<CXmlAlarmLinkDevice>(*device);
    m_alarmSets.clear();
    for (const auto& [kind, set] : other->m_alarmSets)
        m_alarmSets[kind] = std::make_unique<CXmlAlarmSet>(*set);
    return 0;
}

CXmlAlarmLinkManager* CXmlAlarmLinkManager::clone() const
{
    // The caller owns the returned manager and has to delete it. The position of a walk in this
    // one is not carried over.
    auto* copy = new CXmlAlarmLinkManager;
    copy->copyFrom(this);
    return copy;
}

namespace {

// What load() reads from a parsed document: the device entries are freed first.
int readLinks(CXmlAlarmLinkManager* links, const TiXmlDocument& document)
{
    // Clearing comes before the root check, so a document without AlarmLink leaves no devices
    // behind. Alarm sets in memory are not touched.
    links->clearDevices();

    const TiXmlElement* root = document.FirstChildElement("AlarmLink");
    if (!root)
        return CXmlAlarmLinkManager::kNoRoot;
    for (const TiXmlElement* deviceElement = root->FirstChildElement("AlarmDevice"); deviceElement;
         deviceElement = deviceElement->NextSiblingElement("AlarmDevice")) {
        int devId = 0, channel = 0, channelType = 0;
        // The first missing attribute stops the reading without rolling back: if the second of
        // three devices lacks Channel, the first stays loaded and the third is not reached.
        if (!readAll(deviceElement,
                     {{"DevID", &devId}, {"Channel", &channel}, {"ChannelType", &channelType}}))
            return CXmlAlarmLinkManager::kMissingAttribute;
        // The numbers are narrowed before the key is built, so a Channel of 65537 becomes 1. A
        // later element with the same three numbers replaces the earlier device.
        CXmlAlarmLinkDevice* device =
            links->addDevice(devId, static_cast<int16_t>(channel), static_cast<int16_t>(channelType));
        for (int16_t kind : kKindOrder) {
            // Only the first element of a kind is read; further ones of that kind under the same
            // device are ignored.
            const TiXmlElement* actionElement = deviceElement->FirstChildElement(elementOf(kind));
            if (!actionElement)
                continue;
            // The action is attached before its attributes are read, so a missing one leaves the
            // new action in the device when the function returns.
            CXmlAlarmLinkAction* action = device->addAction(kind);
            int record = 0, before = 0, after = 0, emap = 0, capture = 0, sound = 0;
            if (!readAll(actionElement, {{"AlarmRecord", &record},
                                         {"TimeBefore", &before},
                                         {"TimeAfter", &after},
                                         {"Emap", &emap},
                                         {"Capture", &capture},
                                         {"Sound", &sound}}))
                return CXmlAlarmLinkManager::kMissingAttribute;
            action->AlarmRecord = static_cast<int16_t>(record);
            action->TimeBefore = static_cast<int16_t>(before);
            action->TimeAfter = static_cast<int16_t>(after);
            action->Emap = static_cast<int16_t>(emap);
            action->Capture = static_cast<int16_t>(capture);
            action->Sound = static_cast<int16_t>(sound);
            for (const TiXmlElement* policyElement = actionElement->FirstChildElement("Policy");
                 policyElement; policyElement = policyElement->NextSiblingElement("Policy")) {
                int pDev = 0, pChannel = 0, window = 0, stay = 0, prepoint = 0, decoder = 0,
                    decoderChannel = 0;
                if (!readAll(policyElement, {{"DevID", &pDev},
                                             {"Channel", &pChannel},
                                             {"window", &window},
                                             {"stayTime", &stay},
                                             {"Prepoint", &prepoint},
                                             {"Decoder", &decoder},
                                             {"DecoderChanner", &decoderChannel}}))
                    return CXmlAlarmLinkManager::kMissingAttribute;
                // Built only after all seven attributes were found, so an incomplete policy is not
                // added, while those before it remain.
                CXmlAlarmLinkPolicy policy;
                policy.DevID = pDev;
                policy.Channel = static_cast<int16_t>(pChannel);
                policy.window = static_cast<int16_t>(window);
                policy.stayTime = stay;
                policy.Prepoint = static_cast<int16_t>(prepoint);
                policy.Decoder = decoder;
                policy.DecoderChanner = static_cast<int16_t>(decoderChannel);
                action->addPolicy(policy);
            }
        }
    }
    return 0;
}

} // namespace

int CXmlAlarmLinkManager::load(const char* path)
{
    if (!path)
        return kMissingPath;
    TiXmlDocument document;
    // An unreadable file returns before readLinks clears anything, so the devices in memory
    // survive, unlike with kNoRoot.
    if (!pelko::loadUserXml(path, kMaxFileBytes, &document))
        return kUnreadable;
    return readLinks(this, document);
}

int CXmlAlarmLinkManager::loadDocument(const QByteArray& bytes)
{
    TiXmlDocument document;
    if (!pelko::xmlguard::parse(bytes, kMaxFileBytes, &document).loaded())
        return kUnreadable;
    return readLinks(this, document);
}

int CXmlAlarmLinkManager::save(const char* path) const
{
    if (!path)
        return kMissingPath;
    TiXmlDocument document;
    // LinkEndChild hands the node to the TinyXML tree, which frees it with the document; nodes
    // linked here must not be deleted by hand.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("AlarmLink");
    document.LinkEndChild(root);

    auto* sets = new TiXmlElement("AlarmSet");
    root->LinkEndChild(sets);
    // The AlarmSet element is written even when no set exists; only its children depend on the
    // sets present.
    for (int16_t kind : kKindOrder) {
        const CXmlAlarmSet* set = findAlarmSet(kind);
        if (!set)
            continue;
        auto* element = new TiXmlElement(elementOf(kind));
        element->SetAttribute("Enable", set->Enable);
        element->SetAttribute("Sound", set->Sound);
        element->SetAttribute("Capture", set->Capture);
        element->SetAttribute("SoundPath", set->SoundPath);
        sets->LinkEndChild(element);
    }

    // The map key is not written, as addDevice rebuilds it from the three attributes on loading.
    for (const auto& [key, device] : m_devices) {
        auto* deviceElement = new TiXmlElement("AlarmDevice");
        deviceElement->SetAttribute("DevID", device->DevID);
        deviceElement->SetAttribute("Channel", device->Channel);
        deviceElement->SetAttribute("ChannelType", device->ChannelType);
        for (int16_t kind : kKindOrder) {
            const CXmlAlarmLinkAction* action = device->findAction(kind);
            if (!action)
                continue;
            auto* actionElement = new TiXmlElement(elementOf(kind));
            actionElement->SetAttribute("AlarmRecord", action->AlarmRecord);
            actionElement->SetAttribute("TimeBefore", action->TimeBefore);
            actionElement->SetAttribute("TimeAfter", action->TimeAfter);
            actionElement->SetAttribute("Emap", action->Emap);
            actionElement->SetAttribute("Capture", action->Capture);
            actionElement->SetAttribute("Sound", action->Sound);
            // Policies are written in list order. Lookups take the first match, so the order
            // decides which of two duplicates wins after a reload.
            for (const CXmlAlarmLinkPolicy& policy : action->policies()) {
                auto* policyElement = new TiXmlElement("Policy");
                policyElement->SetAttribute("DevID", policy.DevID);
                policyElement->SetAttribute("Channel", policy.Channel);
                policyElement->SetAttribute("window", policy.window);
                policyElement->SetAttribute("Prepoint", policy.Prepoint);
                policyElement->SetAttribute("stayTime", policy.stayTime);
                policyElement->SetAttribute("Decoder", policy.Decoder);
                policyElement->SetAttribute("DecoderChanner", policy.DecoderChanner);
                actionElement->LinkEndChild(policyElement);
            }
            deviceElement->LinkEndChild(actionElement);
        }
        root->LinkEndChild(deviceElement);
    }
    // The user's file is readable by its owner only.
    return pelko::saveUserXml(document, path, pelko::xmlguard::Access::OwnerOnly) ? 0 : kUnreadable;
}

AlarmLinkStore& alarmLinkStore()
{
    // Built on the first call, and C++ guarantees that this happens once even when threads race to
    // it. That covers construction only, not later use of the store.
    static AlarmLinkStore store;
    return store;
}
