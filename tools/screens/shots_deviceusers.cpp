// Pictures of the device user dialogs, filled with the demo recorder's user database (its users
// admin, guard and default, its groups admin and user), and the recorder's serial number as the
// QR code the version page shows.
#include "gui/remoteconfig/system/CQrCodeEncoder.h"
#include "gui/remoteconfig/system/CUserManagerDialogs.h"
#include "tools/screens/ScreenBook.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <cstring>
#include <memory>

using namespace configrecords;

namespace {

// Taking the array by reference keeps its size, so sizeof gives kUserTextSize and not the size of
// a pointer. One byte fewer is copied, and the zeroed last byte ends the text: a value that is too
// long is cut, never left open.
void put(char (&text)[kUserTextSize], const char* value)
{
    std::memset(text, 0, sizeof text);
    std::strncpy(text, value, sizeof text - 1);
}

// Builds the record in the form the dialogs read, and fills names with the rights' keys and
// display texts in the same order. The caller owns the record.
std::unique_ptr<USER_MANAGE_INFO> demoRecorderUsers(UserRightNames* names)
{
    auto info = std::make_unique<USER_MANAGE_INFO>();
    // Zeroing everything matters beyond the texts: the right counters, such as the one of the
    // group user, are counted up from 0 below.
    std::memset(info.get(), 0, sizeof *info);
    // This list and the next run in parallel: entry r of one is the key, entry r of the other its
    // display text. A right added to one needs its partner at the same place in the other.
    const char* rights[] = {"ShutDown",  "ChannelTitle", "RecordConfig", "Backup",     "StorageManager",
                            "Account",   "SysInfo",      "QueryLog",     "Monitor_01", "Monitor_02",
                            "Replay_01", "Replay_02",    "PTZControl",   "NetConfig"};
    const char* texts[] = {"Shut down",  "Channel title", "Record config", "Backup",        "Storage manager",
                           "Accounts",   "System info",   "Query log",     "Live view 1",   "Live view 2",
                           "Playback 1", "Playback 2",    "PTZ control",   "Network config"};
    // Counted from the array, 14 at present, so a new right needs no second number changed here.
    const int count = int(sizeof rights / sizeof rights[0]);
    info->rightNum = count;
    for (int r = 0; r < count; ++r) {
        put(info->rights[r], rights[r]);
        names->names << QString::fromLatin1(rights[r]);
        names->texts << QString::fromLatin1(texts[r]);
    }
    info->groupNum = 2;
    put(info->groups[0].name, "admin");
    put(info->groups[0].memo, "administrator group");
    info->groups[0].rightNum = count;
    // Copies the whole array, not just the used entries; those after the count are zero in the
    // source and stay zero.
    std::memcpy(info->groups[0].rights, info->rights, sizeof(info->groups[0].rights));
    put(info->groups[1].name, "user");
    put(info->groups[1].memo, "user group");
    // Indexes into rights: 3 is Backup, 6 SysInfo, 7 QueryLog, 8 and 9 the two Monitor rights, 10
    // and 11 the two Replay rights. Inserting a right before one of them shifts their meaning.
    const int viewer[] = {3, 6, 7, 8, 9, 10, 11};
    // The counter is both the next free slot and the number of rights, so it ends at 7 after the
    // last entry.
    for (const int r : viewer)
        put(info->groups[1].rights[info->groups[1].rightNum++], rights[r]);
    info->userNum = 3;
    const char* users[3][2] = {{"admin", "admin"}, {"guard", "user"}, {"default", "user"}};
    for (int u = 0; u < 3; ++u) {
        USER_INFO& user = info->users[u];
        put(user.name, users[u][0]);
        put(user.groupName, users[u][1]);
        user.sharable = 1;
        const USER_GROUP_INFO& group = info->groups[u == 0 ? 0 : 1];
        // Gives guard two rights fewer than its group: 7 - 2 = 5, so Backup, SysInfo, QueryLog and
        // both Monitor rights count. The two Replay names are still copied into the slots behind,
        // and only rightNum shuts them out. The user admin has 14 rights, default 7.
        user.rightNum = u == 1 ? group.rightNum - 2 : group.rightNum;
        std::memcpy(user.rights, group.rights, sizeof(user.rights));
    }
    put(info->users[1].memo, "front desk");
    return info;
}

// The symbol as the version page draws it: 5 x 5 pixels a module, black on white, with a margin.
QImage qrPicture(const char* text)
{
    auto encoder = std::make_unique<CQrCodeEncoder>();
    // When the text cannot be encoded, the result is a null image and nothing is drawn.
    if (!encoder->encodeData(CQrCodeEncoder::LevelM, 0, true, -1, text, 0))
        return {};
    const int margin = 20;
    // Five pixels a module plus the margin on both sides: a symbol of 21 modules gives 21 * 5 + 40
    // = 145 pixels. The margin of 20 pixels is four modules wide, the quiet zone a QR code needs
    // around it.
    const int side = encoder->m_symbolSize * 5 + 2 * margin;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int x = 0; x < encoder->m_symbolSize; ++x)
        for (int y = 0; y < encoder->m_symbolSize; ++y)
            if (encoder->m_modules[x][y])
                painter.fillRect(margin + x * 5, margin + y * 5, 5, 5, Qt::black);
    return image;
}

} // namespace

PELKO_SCREENS(deviceusers)
{
    const QString sheet = ScreenBook::useProgramSkin();
    UserRightNames names;
    std::unique_ptr<USER_MANAGE_INFO> users = demoRecorderUsers(&names);
    // A plain view of the record for the dialogs. The unique_ptr keeps the ownership, and since it
    // is declared before the dialogs, the record outlives them.
    char* record = reinterpret_cast<char*>(users.get());

    CUserManagerModifyUser modify;
    modify.setStyleSheet(sheet);
    modify.setWindowTitle(QStringLiteral("Modify User Dlg"));
    modify.setUserManagerInfo(1, -1, 55, record, names);
    // The user can be chosen only after the record has been handed over, as the names in the box
    // come from it. findText gives -1 for a missing name, which would leave the box without a
    // selection.
    modify.userBox()->setCurrentIndex(modify.userBox()->findText(QStringLiteral("guard")));
    book.addWidget("remoteconfig-modify-user",
                   "Modify User: the recorder's user guard in group user, its rights checked in the table",
                   &modify);

    CUserManagerModifyPassword password;
    password.setStyleSheet(sheet);
    password.setWindowTitle(QStringLiteral("Modify Password Dlg"));
    password.setUserManagerInfo(1, -1, 57, record);
    password.userBox()->setCurrentIndex(password.userBox()->findText(QStringLiteral("guard")));
    password.oldPasswordEdit()->setText(QStringLiteral("guard"));
    password.newPasswordEdit()->setText(QStringLiteral("n3w-pass"));
    // The same text as in the new password's box, so that the picture shows a matching pair.
    password.confirmPasswordEdit()->setText(QStringLiteral("n3w-pass"));
    book.addWidget("remoteconfig-modify-password", "Modify Password: old, new and confirmation typed, masked",
                   &password);

    CUserManagerDeleteGroup deleteGroup;
    deleteGroup.setStyleSheet(sheet);
    deleteGroup.setWindowTitle(QStringLiteral("Delete Group Dlg"));
    // Takes no rights' names, unlike the modify dialog: this one shows groups only.
    deleteGroup.setUserManagerInfo(1, -1, 59, record);
    book.addWidget("remoteconfig-delete-group", "Delete Group: the recorder's groups, admin shown",
                   &deleteGroup);

    // The caption repeats the encoded text; if one changes, the other has to follow.
    book.addImage("remoteconfig-serial-qr",
                  "The recorder's serial number a3f1c0de11220001 as the version page's QR code (level M)",
                  qrPicture("a3f1c0de11220001"));
}
