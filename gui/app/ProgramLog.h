#pragma once
// Where the program's own operation-log records go (the main window's logout, among others): the
// local log store's queue once start-up hands it over; until then records are dropped.
#include "PelkoClient.h"

#include <QString>
#include <functional>

// The operation kind of a device moved by the library's automatic IP change (after the 21 kinds
// the client log has always had).
inline constexpr int kOperationModifyIp = 22;

void setProgramLogSink(std::function<int(const Pelko_LogInfo&)> sink);
// The sink's answer, or 0 when there is none.
int queueProgramLog(const Pelko_LogInfo& record);
// An operation record of the sub-type, stamped with the local time now; no device.
Pelko_LogInfo operationLogRecord(int subType);

// The program's own kind of operation record after the ones above: a fault of the installation
// the user should see on the client log page ("Warning"), its text in Info.
constexpr int kProgramWarningLog = kOperationModifyIp + 1;
// A warning record with the text (local 8-bit, cut to the field on a character boundary).
Pelko_LogInfo programWarningRecord(const QString& text);

// The text of an operation kind (log type 0) or an alarm kind (log type 1) as the client log page
// shows it, translated; empty for a code without one.
QString logKindText(int logType, int code);
// How many kinds of that log have a text (codes 0 to count - 1).
int logKindCount(int logType);
