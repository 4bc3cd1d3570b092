/*
 * Two independent switches turn a result code into the text an operator reads, one for library
 * calls and one for device upgrades. Nothing is stored; each call looks its text up through tr(),
 * so it follows the translators installed at that moment. Each literal is also the lookup key of
 * its translation: after changing even one letter, the untranslated text shows until the
 * translation files follow.
 */
#include "gui/app/ResultTexts.h"

QString CResultTexts::library(int code)
{
    // 0 has no case here and ends in the default text, so a caller whose 0 means success has to
    // handle it first.
    switch (code) {
    case 1:
        return tr("Success");
    case -1:
        return tr("Invalid Param");
    case -2:
        return tr("Device Not Exist");
    case -3:
        return tr("Offline");
    case -4:
        return tr("Timeout");
    case -5:
        return tr("Connect Server Error!");
    case -6:
        return tr("Group Not Exist");
    case -7:
        return tr("Invalid Password");
    case -8:
        return tr("User Not Exist");
    case -12:
        return tr("Device Name Is Exist");
    case -13:
        return tr("Device IP Is Exist");
    case -14:
        return tr("Group Is Exist");
    case -15:
        return tr("No power");
    case -25:
        return tr("Function is not supported");
    case -27:
        return tr("User is Locked");
    case -28:
        return tr("In BlackList");
    case -43:
        return tr("Not saved: the disk is full");
    case -44:
        return tr("Not saved: the data folder is read-only");
    case -45:
        return tr("Not saved: no permission to write the data folder");
    case -46:
        return tr("This account has no password yet: the administrator must set one before it can log in");
    case -100:
        // Two separately translated texts joined by a comma, so "Success" shares its translation
        // with code 1.
        return tr("Success") + QStringLiteral(",") + tr("Take effect affter reboot device");
    default:
        return tr("Unknow Error");
    }
}

QString CResultTexts::upgrade(int code)
{
    // Codes mean something else here: -1 is "Device is not connected", but "Invalid Param" in
    // library().
    switch (code) {
    case 1:
        return tr("Success");
    case -1:
        return tr("Device is not connected");
    case -2:
        return tr("Device is not existing");
    case -10008:
        return tr("Open file error");
    case -11804:
        return tr("No enough Memory");
    case -11805:
        return tr("Invalid Format");
    case -11806:
        return tr("Update part fail");
    case -11807:
        return tr("Invalid hardware");
    case -11808:
        return tr("Invalid vendor");
    case -11809:
        return tr("Invalid compalible");
    case -11810:
        return tr("Invalid version");
    case -11811:
        return tr("Invalid wifi drive");
    default:
        return tr("Unkown error");
    }
}
