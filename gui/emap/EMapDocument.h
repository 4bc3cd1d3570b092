#pragma once
// The e-map document of a client user: map.xml and the folder maps/ of map pictures in the user's
// folder. One TinyXML document, owned by the e-map page and edited in place by the map view, its
// scenes and their items; this file holds what they share: reading and repairing the file, the
// id and position texts, the map names that may become picture files and the pictures that may be
// deleted. Names and paths are stored in the local 8-bit code page, ids and positions are ASCII.
#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <memory>

class TiXmlDocument;
class TiXmlElement;

namespace emap {

// <user folder>/map.xml and <user folder>/maps.
QString mapFilePath(const QString& userFolder);
QString mapsFolder(const QString& userFolder);

// An attribute as text (local 8-bit); empty when the element or the attribute is missing.
QString attributeText(const TiXmlElement* element, const char* name);
bool hasAttribute(const TiXmlElement* element, const char* name);

// A "pos" text: x before the first colon, y after it, each a signed decimal (0 when empty or no
// number); without a colon both take the whole text; null gives (0, 0).
QPoint readPos(const char* text);
QPoint elementPos(const TiXmlElement* element);
QByteArray posText(int x, int y);

// Camera keys: device id and channel joined by an underscore. scanCameraKey reads like "%d_%d"
// (0 where a number is missing); isCameraKey accepts only digits, "_", digits of bounded length,
// the one form a drop may carry.
void scanCameraKey(const QString& key, long* device, int* channel);
bool isCameraKey(const QByteArray& data);
QString cameraKey(long device, int channel);
// The keys of the cameras of a device anywhere under an element (on every map and sub-map), in
// document order.
QStringList cameraKeysOf(const TiXmlElement* element, long device);
// Takes the cameras of a device off every map under an element; the number taken.
int removeCamerasOf(TiXmlElement* element, long device);

// Whether a map name can name a picture file inside maps/: not empty, no separator, not "." or
// "..", no control character.
bool isUsableMapName(const QString& name);
// The picture file a new map gets: maps/<name><extension of the source file's name>; empty when
// the name is refused.
QString pictureTarget(const QString& userFolder, const QString& name, const QString& source);

// The maps folder that belongs to a loaded document (beside its file).
QString documentMapsFolder(const TiXmlDocument* document);
// Deletes the picture an "image" attribute names (of a map that leaves the document), only when it
// is a file inside the document's maps folder; a path elsewhere (a restored backup, a hand edit)
// is left alone, and so is one a link or a mount at maps leads to. True when deleted; a picture
// that is there and stays gives why in kept (where, and the reason), for the user to be told.
bool removePicture(const TiXmlElement* element, QString* kept = nullptr);
// Deletes the file path of a user folder's maps folder ("<user folder>/maps/<name>"), walked down
// from the user folder: a link or a file system mounted at "maps" or at the name is neither
// followed nor removed, and what stays is told in the error log. True when deleted.
bool removeMapsFile(const QString& path);

// The mark the page leaves beside a picture it copies for a new map (<picture>.adding) until the
// map is in the file: a picture with its mark and no map naming it is one the page copied for an
// add that did not end (the program stopped between the copy and the save).
QString addingMark(const QString& picture);
// Deletes the pictures of adds that did not end, in the document's maps folder: each picture whose
// mark is there and that no map of the document names; the marks go too. Only the page's own
// copies are touched: a file the page did not mark stays, named or not. The pictures deleted.
QStringList removeUnfinishedAdds(const TiXmlDocument* document);

// A new document: declaration 1.0/UTF-8, "MapInfo" holding an empty "Maps" and "NextMap" id 1.
std::unique_ptr<TiXmlDocument> newDocument(const QString& path);

enum class LoadState
{
    Loaded,   // read as it was
    Created,  // there was no file: a new one was written
    Repaired, // root, "Maps" or "NextMap" were missing, or bytes were not UTF-8: mended, written,
              // the old file kept as .bad
    Refused,  // the file cannot be read or does not parse: no document
};
struct Loaded
{
    std::unique_ptr<TiXmlDocument> document;
    LoadState state = LoadState::Refused;
    QString reason;  // what was repaired or why the file was refused
    QString badCopy; // where the old file was kept when repaired
};
// Reads the file at path (written new when missing), repairing a document without root, "Maps"
// or "NextMap": the missing parts are added, "NextMap" takes the highest map id + 1 and the old
// file is kept as <path>.bad. Bytes that are not UTF-8 (a hand edit in another code page) become
// replacement characters, with the old file kept the same way.
Loaded loadDocument(const QString& path);
// Writes the whole document to the file it was read from; false when that fails, the file then as
// it was and the user told why (CStoreNotice, store "map").
// *failure, when given, gets the system's error of a save that failed (0 when it gives none).
bool saveDocument(const TiXmlDocument* document, int* failure = nullptr);
// The document an element belongs to, saved; false without one.
bool saveDocumentOf(const TiXmlElement* element);

TiXmlElement* rootOf(TiXmlDocument* document);
TiXmlElement* mapsOf(TiXmlDocument* document);
TiXmlElement* nextMapOf(TiXmlDocument* document);
// The highest numeric "id" of any "Map" element below the element; 0 when none.
long highestMapId(const TiXmlElement* element);
// Takes the id of a new map from "NextMap" and advances it; empty when there is no "NextMap".
QString takeNextMapId(TiXmlDocument* document);
// A new "Map" element ("id", "pos", "name", "image" in that order), not yet linked.
TiXmlElement* makeMapElement(const QString& id, QPoint pos, const QString& name, const QString& image);
// Takes an element out of its parent and deletes it with its children (directly when it has no
// parent holding it).
void deleteElement(TiXmlElement* element);

} // namespace emap
