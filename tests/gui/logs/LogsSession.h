#pragma once
// What the log page's tests share: one logged-in session of the real library on a small world of
// two devices, "Recorder" with 300 log entries on one past day and "Camera", both added to the
// client and online; the client log's file; waits with deadlines.
#include "tests/gui/liveview/LiveViewTest.h"

#include <QDate>
#include <QString>
#include <functional>

namespace logstest {

struct Session
{
    long recorder = 0;
    long camera = 0;
};
Session& session();

constexpr int kRecorderInWorld = 1;
constexpr int kCameraInWorld = 2;
constexpr int kRecorderEntries = 300;
// The past day that holds the recorder's entries.
QDate recorderLogDay();

// The world file's text.
QByteArray worldJson();
// Logs the administrator in and adds both devices; false when they are not online in time.
bool start(const QByteArray& adminPassword);

bool waitUntil(const std::function<bool()>& done, int deadlineMs = 10000);

// Rows written straight into the logged-in user's logs.db, as another program would.
struct Row
{
    int logType = 0;
    int subType = 1;
    QDateTime time;
    int deviceId = 0;
    int channel = -1;
    QString info;
    int status = 0;
};
// Empties both tables of the client log, once the store's writer has nothing left to write.
bool clearClientLog();
// Appends the rows in one transaction; false when the file refused them.
bool insertRows(const QList<Row>& rows);

} // namespace logstest
