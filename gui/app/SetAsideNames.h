#pragma once
// What removals of an earlier run set aside and left: a removal renames a name aside
// (".sweep-<pid>-...-<name>", platform/sweep) before it removes it, so a run killed between the
// two, or a put-back that failed, leaves the aside name behind, hidden from the user. Start-up
// settles them under every root the program removes in: the user folder (and its "maps"), the
// download folder (gui/app/UnfinishedDownloads.h does it there, with the downloads it clears), and
// each record disk's Records folder and window folders. One that is what a removal takes goes; any
// other gets its name back when that name is free; what stays is told in the client log with why.
#include <QString>
#include <QStringList>

// Settles the aside names in the folders (relative to root, "" for root itself) that removals of
// processes that have ended left there. What stays, one "<aside path>: <why>" each; *settled, when
// given, gets the aside paths that went or got their names back.
QStringList settleSetAsideNames(const QString& root, const QStringList& folders,
                                QStringList* settled = nullptr);

// The folders under a record disk that recordings are removed from: "Records" and its window
// folders.
QStringList recordFolders(const QString& disk);

// Settles the user folder's and the record disks' aside names, and writes one client log record
// for each that stays.
void settleSetAsideNamesAtStart(const QString& userFolder, const QStringList& recordDisks);
