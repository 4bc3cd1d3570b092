#pragma once
// The display texts of a device log record: its category (SubLogType), its kind within the
// category (Status) and its data (Info) turned back into the "Type" and "Remark" columns of the
// device log tab. Texts are translated in the context CLogInfoDevice; the words compared with the
// data (configuration names, "TimeChanged", "ServerError") are compared untranslated.
#include <QString>

struct DeviceLogTexts
{
    QString type;   // the category's name
    QString kind;   // the kind's name, from which the remark is built
    QString remark; // what the "Remark" column shows
};

DeviceLogTexts deviceLogTexts(int category, int kind, const QString& info);

// The category names 1-7 in order, untranslated: the device tab's type choice offers them too.
constexpr int kDeviceLogCategories = 7;
const char* deviceLogCategoryName(int category);
