/*
 * Loads, repairs, edits and saves the e-map's XML document, and removes the picture files its maps
 * name. The document's Value holds its file path: saveDocument() writes there and
 * documentMapsFolder() derives the maps folder beside it, so a document without a Value can
 * neither be saved nor lose its pictures. loadDocument() makes sure of the Maps and NextMap
 * elements that later calls such as takeNextMapId() build on. The editing functions change the
 * tree in memory alone, and the caller saves. Pictures and their marks are deleted through
 * removeFromMaps().
 */
#include "gui/emap/EMapDocument.h"

#include "gui/app/AppLog.h"
#include "gui/app/StoreNotice.h"
#include "platform/sweep/Sweep.h"
#include "platform/xmlguard/XmlGuard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <tinyxml.h>

namespace emap {

namespace {

// A signed decimal at the start of text, as the C library reads it, clamped to int; 0 for none.
int leadingInt(const QByteArray& text)
{
    const QByteArray trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return 0;
    errno = 0;
    // Reading stops at the first character that is not a digit, so "12abc" is 12 and "abc" is 0.
    // strtoll() saturates on overflow, so 99999999999 or a longer number ends at INT_MAX.
    const long long value = std::strtoll(trimmed.constData(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

bool isDecimal(const char* text)
{
    // Digits alone: null, empty text and a sign all fail.
    if (!text || !*text)
        return false;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
    }
    return true;
}

void highestMapIdBelow(const TiXmlElement* element, long* highest)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), "Map") == 0) {
            const char* id = child->Attribute("id");
            // Nine digits at most, which fit a 32-bit long; longer or non-decimal ids do not
            // count.
            if (isDecimal(id) && std::strlen(id) < 10)
                *highest = std::max(*highest, std::atol(id));
        }
        // Children of any name are searched, so maps inside maps are found at every depth.
        highestMapIdBelow(child, highest);
    }
}

// Adds the parts a document of the page must have; true when something was added.
bool repairDocument(TiXmlDocument* document)
{
    bool repaired = false;
    TiXmlElement* root = document->RootElement();
    if (!root) {
        root = new TiXmlElement("MapInfo");
        document->LinkEndChild(root);
        repaired = true;
    }
    TiXmlElement* maps = root->FirstChildElement("Maps");
    if (!maps) {
        maps = new TiXmlElement("Maps");
        if (root->FirstChild())
            root->InsertBeforeChild(root->FirstChild(), *maps);
        else
            root->InsertEndChild(*maps);
        // TinyXML's insert calls add a copy, so the original is deleted here and Maps is looked up
        // again below.
        delete maps;
        repaired = true;
    }
    TiXmlElement* next = root->FirstChildElement("NextMap");
    if (!next || !isDecimal(next->Attribute("id"))) {
        long highest = 0;
        highestMapIdBelow(root, &highest);
        if (!next) {
            TiXmlElement fresh("NextMap");
            maps = root->FirstChildElement("Maps");
            next = root->InsertAfterChild(maps, fresh)->ToElement();
        }
        // With map ids 1 and 4 in the document the next one is 5; with no maps it is 1.
        next->SetAttribute("id", QByteArray::number(qint64(highest) + 1).constData());
        repaired = true;
    }
    return repaired;
}

} // namespace

QString mapFilePath(const QString& userFolder)
{
    return userFolder + QStringLiteral("/map.xml");
}

QString mapsFolder(const QString& userFolder)
{
    return userFolder + QStringLiteral("/maps");
}

QString attributeText(const TiXmlElement* element, const char* name)
{
    const char* text = element ? element->Attribute(name) : nullptr;
    return text ? QString::fromLocal8Bit(text) : QString();
}

// Tells an absent attribute from an empty one, which attributeText() returns alike.
bool hasAttribute(const TiXmlElement* element, const char* name)
{
    return element && element->Attribute(name);
}

QPoint readPos(const char* text)
{
    if (!text)
        return {0, 0};
    const QByteArray pos(text);
    const qsizetype colon = pos.indexOf(':');
    // "120:80" gives (120, 80); a single number "50" gives (50, 50).
    if (colon < 0) {
        const int both = leadingInt(pos);
        return {both, both};
    }
    return {leadingInt(pos.left(colon)), leadingInt(pos.mid(colon + 1))};
}

QPoint elementPos(const TiXmlElement* element)
{
    return readPos(element ? element->Attribute("pos") : nullptr);
}

QByteArray posText(int x, int y)
{
    return QByteArray::number(x) + ':' + QByteArray::number(y);
}

void scanCameraKey(const QString& key, long* device, int* channel)
{
    *device = 0;
    *channel = 0;
    // "12_3" gives device 12 and channel 3, "12" gives 12 and 0. Text that is no number counts as
    // 0, without an error; isCameraKey() is the strict test.
    const QByteArray text = key.toLatin1();
    const qsizetype underscore = text.indexOf('_');
    *device = leadingInt(underscore < 0 ? text : text.left(underscore));
    if (underscore >= 0)
        *channel = leadingInt(text.mid(underscore + 1));
}

namespace {

bool isCameraOf(const TiXmlElement* element, long device)
{
    if (std::strcmp(element->Value(), "Camera") != 0 || !hasAttribute(element, "id"))
        return false;
    long owner = 0;
    int channel = 0;
    scanCameraKey(attributeText(element, "id"), &owner, &channel);
    return owner == device;
}

} // namespace

// Depth first, in document order; a camera placed on several maps is listed once for each.
QStringList cameraKeysOf(const TiXmlElement* element, long device)
{
    QStringList keys;
    if (!element)
        return keys;
    for (const TiXmlElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        if (isCameraOf(child, device))
            keys << attributeText(child, "id");
        keys << cameraKeysOf(child, device);
    }
    return keys;
}

int removeCamerasOf(TiXmlElement* element, long device)
{
    if (!element)
        return 0;
    int removed = 0;
    TiXmlElement* child = element->FirstChildElement();
    while (child) {
        // Taken before the removal, because RemoveChild() deletes the child and its sibling link
        // with it.
        TiXmlElement* next = child->NextSiblingElement();
        if (isCameraOf(child, device)) {
            element->RemoveChild(child);
            ++removed;
        } else {
            removed += removeCamerasOf(child, device);
        }
        child = next;
    }
    return removed;
}

bool isCameraKey(const QByteArray& data)
{
    const qsizetype underscore = data.indexOf('_');
    // One to nine digits on either side, so both numbers fit an int. A missing underscore is -1
    // and fails the first test; a second one fails the digit test below, as in "1_2_3".
    if (underscore < 1 || underscore > 9 || data.size() - underscore - 1 < 1 ||
        data.size() - underscore - 1 > 9)
        return false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        if (i != underscore && (data[i] < '0' || data[i] > '9'))
            return false;
    }
    return true;
}

QString cameraKey(long device, int channel)
{
    return QStringLiteral("%1_%2").arg(device).arg(channel);
}

bool isUsableMapName(const QString& name)
{
    // The name becomes a file name in pictureTarget(), so it must be one path component.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString pictureTarget(const QString& userFolder, const QString& name, const QString& source)
{
    if (!isUsableMapName(name))
        return {};
    // The extension of the file's own name: a dot in a folder name above it does not count.
    const QString fileName = QFileInfo(source).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Name "Hall" and source "/a.b/plan.v2.png" give "Hall.png" in the maps folder; a source
    // without a dot gives "Hall". An empty result means the name or the extension was refused.
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    if (extension.contains(QLatin1Char('\\')))
        return {};
    return mapsFolder(userFolder) + QLatin1Char('/') + name + extension;
}

QString documentMapsFolder(const TiXmlDocument* document)
{
    // A document at "/u/map.xml" has its pictures in "/u/maps"; one without a path gives an empty
    // text, which callers test for.
    if (!document || !document->Value() || !*document->Value())
        return {};
    return QFileInfo(QString::fromLocal8Bit(document->Value())).absolutePath() + QStringLiteral("/maps");
}

QString addingMark(const QString& picture)
{
    return picture + QStringLiteral(".adding");
}

namespace {

// Whether a map at or below element names the picture (an absolute path) as its image.
bool namesPicture(const TiXmlElement* element, const QString& picture)
{
    // The absolute paths are compared as text, without resolving links, and maps nested in maps
    // are searched too.
    for (const TiXmlElement* map = element ? element->FirstChildElement("Map") : nullptr; map;
         map = map->NextSiblingElement("Map")) {
        const QString image = attributeText(map, "image");
        if (!image.isEmpty() && QFileInfo(image).absoluteFilePath() == picture)
            return true;
        if (namesPicture(map, picture))
            return true;
    }
    return false;
}

} // namespace

QStringList removeUnfinishedAdds(const TiXmlDocument* document)
{
    QStringList removed;
    const QString folder = documentMapsFolder(document);
    const TiXmlElement* root = document ? document->RootElement() : nullptr;
    const TiXmlElement* maps = root ? root->FirstChildElement("Maps") : nullptr;
    // Without the Maps element there is no telling which pictures are in use, so nothing is
    // removed.
    if (folder.isEmpty() || !maps)
        return removed;
    const QString suffix = addingMark(QString());
    const QDir dir(folder);
    // A mark "Hall.png.adding" stands for the picture "Hall.png". The list is complete before the
    // first removal, and Hidden takes in names that start with a dot.
    for (const QString& markName : dir.entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden)) {
        const QString mark = dir.absoluteFilePath(markName);
        const QString picture = mark.chopped(suffix.size());
        const QFileInfo info(picture);
        // The page copies regular files only: anything else in the picture's place (a link, a
        // folder) is not its copy. A picture a map names stays.
        bool over = true;
        if (info.isFile() && !info.isSymLink() && !namesPicture(maps, info.absoluteFilePath())) {
            // The picture goes before its mark: if the run stops in between, the mark is still
            // there and the next call finishes the job.
            over = removeMapsFile(picture);
            if (over) {
                removed << picture;
                qCWarning(lcTarvo).noquote()
                    << QStringLiteral("E-map picture %1 of a map add that did not end removed").arg(picture);
            }
        }
        // The add that made the mark is over; a picture that could not go is tried again next time.
        if (over)
            removeMapsFile(mark);
    }
    return removed;
}

namespace {

// Deletes the file path of a user folder's maps folder, walked down from the user folder: how it
// ended.
pelko::sweep::Outcome removeFromMaps(const QString& path)
{
    const QFileInfo file(path);
    const QString maps = QDir::cleanPath(file.absolutePath());
    const QFileInfo mapsInfo(maps);
    // The path's folder must be named maps: "/u/maps/Hall.png" becomes "maps/Hall.png" under the
    // root "/u". Anything else is refused with EINVAL before the disk is changed.
    if (mapsInfo.fileName() != QStringLiteral("maps")) {
        pelko::sweep::Outcome refused;
        refused.why = pelko::sweep::Why::Failed;
        refused.error = EINVAL;
        refused.where = QFile::encodeName(path).toStdString();
        return refused;
    }
    const pelko::sweep::Root root(QFile::encodeName(mapsInfo.absolutePath()).toStdString());
    return root.removeFile("maps/" + QFile::encodeName(file.fileName()).toStdString(),
                           pelko::sweep::Take::OwnFile);
}

} // namespace

// True means the file was deleted. False covers no image, a file already gone and a file kept;
// kept is filled in the last case, so a caller should pass it in empty and test it. The element
// must still be linked, since the maps folder comes from its document.
bool removePicture(const TiXmlElement* element, QString* kept)
{
    const QString image = attributeText(element, "image");
    if (image.isEmpty())
        return false;
    const QString folder = QDir::cleanPath(documentMapsFolder(element->GetDocument()));
    const QFileInfo picture(image);
    // The picture's folder is the maps folder as named (or, named another way, the same folder);
    // the removal itself walks down from the user folder, so a link or a mount at maps or at the
    // picture is refused there.
    const QString in = QDir::cleanPath(picture.absolutePath());
    const bool inside =
        !folder.isEmpty() && picture.fileName() != QStringLiteral("..") &&
        (in == folder || (!QFileInfo(in).canonicalFilePath().isEmpty() &&
                          QFileInfo(in).canonicalFilePath() == QFileInfo(folder).canonicalFilePath()));
    if (!inside || !picture.exists()) {
        if (picture.exists() || picture.isSymLink()) {
            qCWarning(lcTarvo).noquote()
                << QStringLiteral("Map picture %1 lies outside %2: kept").arg(image, folder);
            if (kept)
                *kept = QCoreApplication::translate("CEMapWidget", "it lies outside %1")
                            .arg(QDir::toNativeSeparators(folder));
        }
        return false;
    }
    // Rebuilt from folder, so an image that names the same folder another way still passes the
    // folder-name test in removeFromMaps().
    const pelko::sweep::Outcome out = removeFromMaps(folder + QLatin1Char('/') + picture.fileName());
    if (out.why == pelko::sweep::Why::Removed)
        return true;
    if (out.why != pelko::sweep::Why::Absent) {
        qCWarning(lcTarvo).noquote()
            << QStringLiteral("Map picture kept: %1").arg(QString::fromStdString(out.text()));
        if (kept)
            *kept = QString::fromStdString(out.text());
    }
    return false;
}

bool removeMapsFile(const QString& path)
{
    // False for an absent file and for one that stays; just the second is logged.
    const pelko::sweep::Outcome out = removeFromMaps(path);
    if (out.why == pelko::sweep::Why::Removed)
        return true;
    if (out.why != pelko::sweep::Why::Absent)
        qCWarning(lcTarvo).noquote()
            << QStringLiteral("E-map file kept: %1").arg(QString::fromStdString(out.text()));
    return false;
}

std::unique_ptr<TiXmlDocument> newDocument(const QString& path)
{
    // The path becomes the document's Value. LinkEndChild() takes ownership of the new nodes, and
    // nothing is written to disk here.
    auto document = std::make_unique<TiXmlDocument>(path.toLocal8Bit().constData());
    document->LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* root = new TiXmlElement("MapInfo");
    document->LinkEndChild(root);
    root->LinkEndChild(new TiXmlElement("Maps"));
    auto* next = new TiXmlElement("NextMap");
    next->SetAttribute("id", "1");
    root->LinkEndChild(next);
    return document;
}

Loaded loadDocument(const QString& path)
{
    Loaded result;
    const QByteArray local = path.toLocal8Bit();
    QByteArray bytes;
    const pelko::xmlguard::Outcome read =
        pelko::xmlguard::readRegularFile(local.constData(), pelko::xmlguard::kLargeFileBytes, &bytes);
    // A missing file gets a new document, saved at once; a refused one returns no document, so
    // that whatever is at the path is not overwritten.
    if (read.status == pelko::xmlguard::Status::Absent) {
        result.document = newDocument(path);
        saveDocument(result.document.get());
        result.state = LoadState::Created;
        return result;
    }
    if (read.refused()) {
        qCWarning(lcTarvo).noquote() << pelko::xmlguard::report(read, local.constData());
        result.reason = read.reason;
        return result;
    }
    auto document = std::make_unique<TiXmlDocument>(local.constData());
    bool repaired = false;
    if (bytes.trimmed().isEmpty()) {
        // A file of no content (a write cut short): it loads without error but holds nothing.
        document = newDocument(path);
        repaired = true;
        result.reason = QStringLiteral("empty");
    } else {
        pelko::xmlguard::Outcome parsed =
            pelko::xmlguard::parse(bytes, pelko::xmlguard::kLargeFileBytes, document.get());
        QStringDecoder utf8(QStringDecoder::Utf8);
        // The text is decoded before hasError() is asked, as the error is known only then. Input
        // that is valid UTF-8 but does not parse skips the second attempt and is returned as a
        // failure.
        const QString text = parsed.loaded() ? QString() : utf8.decode(bytes);
        if (!parsed.loaded() && utf8.hasError()) {
            // Bytes of another code page: each becomes a replacement character, the rest stays.
            document = std::make_unique<TiXmlDocument>(local.constData());
            parsed = pelko::xmlguard::parse(text.toUtf8(), pelko::xmlguard::kLargeFileBytes, document.get());
            repaired = parsed.loaded();
            result.reason = QStringLiteral("bytes that are not UTF-8 replaced");
        }
        if (!parsed.loaded()) {
            qCWarning(lcTarvo).noquote() << pelko::xmlguard::report(parsed, local.constData());
            result.reason = parsed.reason;
            return result;
        }
        // saveDocument() and documentMapsFolder() read the path from here, so it is set again
        // after parsing.
        document->SetValue(local.constData());
        if (repairDocument(document.get())) {
            // The replaced bytes stay the reported reason when parts were missing too.
            if (!repaired)
                result.reason = QStringLiteral("missing parts added");
            repaired = true;
        }
    }
    if (repaired) {
        const QString bad = path + QStringLiteral(".bad");
        // QFile::copy() does not overwrite, so the earlier .bad file goes first; the copy has to
        // be made before saveDocument() replaces the damaged file.
        pelko::sweep::Root(QFile::encodeName(QFileInfo(bad).absolutePath()).toStdString())
            .removeFile(QFile::encodeName(QFileInfo(bad).fileName()).toStdString(),
                        pelko::sweep::Take::OwnFile);
        QFile::copy(path, bad);
        saveDocument(document.get());
        qCWarning(lcTarvo).noquote() << QStringLiteral("E-map file %1 repaired (%2), the old one kept as %3")
                                            .arg(path, result.reason, bad);
        result.badCopy = bad;
    }
    result.document = std::move(document);
    result.state = repaired ? LoadState::Repaired : LoadState::Loaded;
    return result;
}

// The target is the document's Value. With no document or no path it returns false and leaves
// *failure as it was; otherwise *failure becomes 0 or the error.
bool saveDocument(const TiXmlDocument* document, int* failure)
{
    if (!document || !document->Value() || !*document->Value())
        return false;
    int error = 0;
    const bool kept =
        pelko::xmlguard::save(*document, document->Value(), pelko::xmlguard::Access::Umask, &error);
    if (failure)
        *failure = kept ? 0 : error;
    // A change the folder did not keep is told to the user, once until the file is written again.
    CStoreNotice::fileWritten(QStringLiteral("map"), QString::fromLocal8Bit(document->Value()), kept, error);
    return kept;
}

bool saveDocumentOf(const TiXmlElement* element)
{
    return element && saveDocument(element->GetDocument());
}

TiXmlElement* rootOf(TiXmlDocument* document)
{
    return document ? document->RootElement() : nullptr;
}

TiXmlElement* mapsOf(TiXmlDocument* document)
{
    TiXmlElement* root = rootOf(document);
    return root ? root->FirstChildElement("Maps") : nullptr;
}

TiXmlElement* nextMapOf(TiXmlDocument* document)
{
    TiXmlElement* root = rootOf(document);
    return root ? root->FirstChildElement("NextMap") : nullptr;
}

// The element itself is not counted; 0 means no usable id below it.
long highestMapId(const TiXmlElement* element)
{
    long highest = 0;
    if (element)
        highestMapIdBelow(element, &highest);
    return highest;
}

QString takeNextMapId(TiXmlDocument* document)
{
    TiXmlElement* next = nextMapOf(document);
    if (!next)
        return {};
    const char* text = next->Attribute("id");
    long id = text ? std::atol(text) : 0;
    // A document whose "NextMap" lags behind its maps (a hand edit) never hands out a used id.
    id = std::max({id, 1L, highestMapId(rootOf(document)) + 1});
    // NextMap 3 with a highest map id of 7 hands out 8 and stores 9. The change is in memory until
    // the caller saves.
    next->SetAttribute("id", QByteArray::number(qint64(id) + 1).constData());
    return QString::number(id);
}

TiXmlElement* makeMapElement(const QString& id, QPoint pos, const QString& name, const QString& image)
{
    // Unlinked, so the caller owns it until it is linked into a tree. The local 8-bit encoding
    // matches what attributeText() reads back.
    auto* map = new TiXmlElement("Map");
    map->SetAttribute("id", id.toLatin1().constData());
    map->SetAttribute("pos", posText(pos.x(), pos.y()).constData());
    map->SetAttribute("name", name.toLocal8Bit().constData());
    map->SetAttribute("image", image.toLocal8Bit().constData());
    return map;
}

void deleteElement(TiXmlElement* element)
{
    if (!element)
        return;
    TiXmlNode* parent = element->Parent();
    // RemoveChild() also deletes the element with its children; the plain delete below is for one
    // that has no parent.
    if (parent && parent->RemoveChild(element))
        return;
    delete element;
}

} // namespace emap
