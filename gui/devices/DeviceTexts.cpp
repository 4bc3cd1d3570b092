/*
 * Gives the device pages their shared name check, refusal messages, group list and login query.
 * Library records are zeroed, filled by the library and then turned into Qt types here, so the
 * pages need not handle raw buffers.
 */
#include "gui/devices/DeviceTexts.h"

#include "gui/app/GlobalLogic.h"
#include "gui/app/StoreNotice.h"
#include "gui/widgets/FancyMessageBox.h"

#include <vector>

// One listed character is enough: Gate/1 is refused for its slash, Gate-1 passes, and an empty
// text passes too.
bool CDeviceTexts::hasRefusedNameChar(const QString& text)
{
    static const QString refused = QStringLiteral("?\\/*\"<>|'");
    for (const QChar c : text) {
        if (refused.contains(c))
            return true;
    }
    return false;
}

QString CDeviceTexts::refusedNameText()
{
    return tr("Device name can't contains ?\\/*\"<>|'");
}

QString CDeviceTexts::limitText(const QString& field)
{
    return kit::byteLimitText(field, kTextBytes);
}

QString CDeviceTexts::refusalText(int code)
{
    // The library's code for a full device list reads as a success that needs a reboot.
    if (code == -100)
        return tr("The number of devices has reached the maximum of %1!").arg(kMaxDevices);
    return CGlobalLogic::errorString(code);
}

void CDeviceTexts::tellRefusal(int code, const QString& name, bool add)
{
    // Fault::None means the code is not a storage failure, so the library's own text is shown
    // instead of the notice.
    const CStoreNotice::Fault why = CStoreNotice::faultOfResult(code);
    if (why == CStoreNotice::Fault::None)
        showMessage(refusalText(code));
    else if (add)
        CStoreNotice::devicesNotAdded({name}, why);
    else
        CStoreNotice::refused(QStringLiteral("devices"), tr("the changes to the device %1").arg(name), why);
}

QList<CDeviceTexts::Group> CDeviceTexts::groups()
{
    constexpr int kMaxGroups = 128;
    std::vector<Pelko_DeviceGroupInfo> buffer(kMaxGroups);
    std::memset(buffer.data(), 0, buffer.size() * sizeof(Pelko_DeviceGroupInfo));
    // Goes in as the buffer's capacity and comes back as the number of groups; the loop still caps
    // it at 128 to stay inside the buffer.
    int count = kMaxGroups;
    QList<Group> out;
    // A failed call gives an empty list, which callers cannot tell from a client without groups.
    if (CGlobalLogic::instance()->getGroupList(buffer.data(), &count) <= 0)
        return out;
    for (int i = 0; i < std::min(count, kMaxGroups); ++i) {
        const Pelko_DeviceGroupInfo& g = buffer[size_t(i)];
        const QString stored = fieldText(g.Name);
        // Group 0 is the default group: its stored name serves as a translation key, whereas other
        // names are shown as stored.
        out << Group{g.ID, g.ID == 0
                               ? QCoreApplication::translate("CModelManager", stored.toUtf8().constData())
                               : stored};
    }
    return out;
}

bool CDeviceTexts::isCloudLogin()
{
    Pelko_UserInfo user;
    std::memset(&user, 0, sizeof user);
    // With nobody logged in the call does not succeed, and the answer is false.
    return CGlobalLogic::instance()->getLoginedUser(&user) > 0 && user.AccountType == 1;
}
