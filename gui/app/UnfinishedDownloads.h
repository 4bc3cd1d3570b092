#pragma once
// The part files that record downloads of an earlier run left in the download folder: a run that
// ended without ending its downloads (killed, crashed, the power gone) leaves each one's part file
// behind, cut and never to be finished. Start-up clears them away and says so in the client log.
//
// Only files named as the library names a download's part file count
// ("<device>_<channel>_<yyyyMMddhhmmss>[_<n>].h264" PELKO_DOWNLOAD_PART_SUFFIX), only plain files
// directly in the folder (a link of that name, or what it points to, stays), and only those no
// running download holds locked; one that is read-only or named by its whole mark
// (platform/fileguard/DownloadFolder.h) holds whole data the library could not name, and stays.
// Names that a removal of an earlier run set aside there and left (platform/sweep) are settled
// first, in the folder and in such download folders. A download by time leaves its folder
// (PELKO_DOWNLOAD_SPAN_FOLDER_PREFIX and six letters or digits, a folder directly in the download folder, not
// a link, on its file system) with what it had written: such a folder that holds the library's marker naming
// it (platform/fileguard/DownloadFolder.h) and that no running download holds locked is emptied of the plain
// files the download wrote, and removed; a folder of the user's that bears the name stays as it is, and one
// with anything else in it keeps that and its marker.
#include <QString>
#include <QStringList>

// Whether a file name is one the library gives a download's part file.
bool isDownloadPartName(const QByteArray& name);
// Whether a name is one the library gives the folder a download by time writes in.
bool isSpanFolderName(const QByteArray& name);

// Removes the left part files of the folder; the names of those removed. What the system would
// not let go is added to stays, "<name>: <why>" (a name set aside by a removal of an earlier run
// and left there, "<aside name>: <why>", too).
QStringList removeUnfinishedDownloads(const QString& folder, QStringList* stays = nullptr);

// Clears the left part files of the folder and writes one client log record for each, and one for
// each that could not be removed, with why.
void clearUnfinishedDownloads(const QString& folder);
