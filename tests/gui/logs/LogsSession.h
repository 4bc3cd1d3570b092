#pragma once
// What the log page's tests share: the world of two devices, "Recorder" with 300 log entries on
// one past day and "Camera", which the page test fixture logs in on and adds to the client; and
// the client log's file.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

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
