#pragma once
// The XML files of the library's users and of the program, read and written with TinyXML through
// guards. TinyXML reads whatever a path names (a directory makes it ask for memory without end),
// parses and frees elements recursively (a deep document overflows the stack) and looks for a
// repeated attribute with a linear search per attribute (an element of many attributes takes
// minutes). So only a regular file within a size bound is read, and only a document that a strict
// reader without recursion has accepted whole, within the depth and attribute bounds, reaches
// TinyXML. Header only, below every layer: the core's stores and the program use this one copy.
#include "platform/fileguard/FileGuard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QXmlStreamReader>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>
#include <utility>

namespace pelko::xmlguard {

// The formats nest at most five elements deep and carry at most seven attributes per element.
constexpr int kMaxDepth = 32;
constexpr int kMaxAttributes = 64;
// Size bounds by kind of file (docs/platform.md): small documents of settings, a profile or a few
// pages, and the tables with a row per device channel of up to 1000 devices.
constexpr qint64 kSmallFileBytes = fileguard::kSmallXmlBytes;
constexpr qint64 kLargeFileBytes = fileguard::kLargeXmlBytes;

// Files are read as every file of the folders is: a regular file within a size bound.
using fileguard::Outcome;
using fileguard::readRegularFile;
using fileguard::refusal;
using fileguard::Status;

// The one line a refused XML file is reported with.
inline QString report(const Outcome& outcome, const char* path)
{
    return outcome.report(QStringLiteral("XML file"), QString::fromLocal8Bit(path));
}

namespace detail {

inline bool startsAt(const QByteArray& bytes, qsizetype at, const char* text)
{
    const qsizetype length = qsizetype(std::strlen(text));
    return at + length <= bytes.size() && std::memcmp(bytes.constData() + at, text, size_t(length)) == 0;
}

// Position just past the first occurrence of end at or after from; the size when there is none.
inline qsizetype skipPast(const QByteArray& bytes, qsizetype from, const char* end)
{
    const qsizetype at = bytes.indexOf(end, from);
    return at < 0 ? bytes.size() : at + qsizetype(std::strlen(end));
}

// Whether some start tag carries more than maxAttributes attributes: a scan of the bytes, linear,
// that counts the '=' outside quoted values of each start tag. Exact for well-formed documents;
// anything else is refused by the strict reader that follows anyway.
inline bool hasTooManyAttributes(const QByteArray& bytes, int maxAttributes)
{
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    while (at < size) {
        at = bytes.indexOf('<', at);
        if (at < 0)
            return false;
        if (startsAt(bytes, at, "<!--")) {
            at = skipPast(bytes, at + 4, "-->");
            continue;
        }
        if (startsAt(bytes, at, "<![CDATA[")) {
            at = skipPast(bytes, at + 9, "]]>");
            continue;
        }
        if (startsAt(bytes, at, "<?")) {
            at = skipPast(bytes, at + 2, "?>");
            continue;
        }
        if (at + 1 < size && (bytes[at + 1] == '!' || bytes[at + 1] == '/')) {
            at = skipPast(bytes, at + 1, ">");
            continue;
        }
        int attributes = 0;
        for (++at; at < size && bytes[at] != '>'; ++at) {
            const char c = bytes[at];
            if (c == '"' || c == '\'') {
                const qsizetype close = bytes.indexOf(c, at + 1);
                at = close < 0 ? size : close;
            } else if (c == '=' && ++attributes > maxAttributes) {
                return true;
            }
        }
    }
    return false;
}

} // namespace detail

// Whether TinyXML may be given the document: well-formed XML in UTF-8, without a NUL byte, a
// document type or processing instructions, nesting at most maxDepth elements of at most
// kMaxAttributes attributes each. TinyXML reads document types and processing instructions in its
// own way, so only a document that the strict reader accepts whole reaches it.
inline Outcome checkDocument(const QByteArray& bytes, int maxDepth)
{
    if (bytes.contains('\0'))
        return refusal(QStringLiteral("holds a NUL byte"));
    if (detail::hasTooManyAttributes(bytes, kMaxAttributes))
        return refusal(QStringLiteral("an element has more than %1 attributes").arg(kMaxAttributes));
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument: {
            const QStringView encoding = reader.documentEncoding();
            if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
                return refusal(QStringLiteral("declared in %1, not UTF-8").arg(encoding));
            break;
        }
        case QXmlStreamReader::StartElement:
            if (++depth > maxDepth)
                return refusal(QStringLiteral("elements nest deeper than %1").arg(maxDepth));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
            return refusal(QStringLiteral("holds a document type"));
        case QXmlStreamReader::ProcessingInstruction:
            return refusal(QStringLiteral("holds a processing instruction"));
        case QXmlStreamReader::EntityReference:
            return refusal(QStringLiteral("holds an unknown entity"));
        default:
            break;
        }
    }
    if (reader.hasError())
        return refusal(QStringLiteral("not well-formed XML at line %1: %2")
                           .arg(reader.lineNumber())
                           .arg(reader.errorString()));
    return {Status::Loaded, QString(), qint64(bytes.size())};
}

// A document in memory into TinyXML, within the bounds.
inline Outcome parse(const QByteArray& bytes, qint64 maxBytes, TiXmlDocument* document)
{
    if (bytes.size() > maxBytes)
        return refusal(QStringLiteral("larger than %1 bytes").arg(maxBytes));
    Outcome outcome = checkDocument(bytes, kMaxDepth);
    if (!outcome.loaded())
        return outcome;
    // Line ends as TinyXML's own file reader leaves them: CR LF and a lone CR become LF.
    QByteArray text = bytes;
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    document->Parse(text.constData(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (document->Error())
        return refusal(QStringLiteral("TinyXML: %1").arg(QString::fromUtf8(document->ErrorDesc())));
    return outcome;
}

namespace detail {

// The path a save writes: the file a link leads to, else the path itself.
inline QByteArray resolved(const char* path)
{
    QByteArray target(path);
    if (char* real = ::realpath(path, nullptr)) {
        target = real;
        std::free(real);
    }
    return target;
}

inline QByteArray folderOf(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return slash > 0 ? target.left(slash) : slash == 0 ? QByteArray("/") : QByteArray(".");
}

// The writer's process of a new file that a save of name makes beside it, "<name>.<pid>.<n>.tmp";
// 0 for a name of another form.
inline pid_t writerOf(const QByteArray& entry, const QByteArray& name)
{
    if (!entry.startsWith(name + '.') || !entry.endsWith(".tmp"))
        return 0;
    const QList<QByteArray> parts = entry.mid(name.size() + 1).chopped(4).split('.');
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return 0;
    for (const QByteArray& part : parts) {
        for (const char c : part) {
            if (c < '0' || c > '9')
                return 0;
        }
    }
    bool ok = false;
    const long pid = parts[0].toLong(&ok);
    return ok && pid > 0 && pid <= 0x3FFFFFFF ? pid_t(pid) : 0;
}

} // namespace detail

// Removes what saves of the file at path that were cut short (the program killed, the power gone)
// left beside it: the new files "<file>.<pid>.<n>.tmp" whose writer no longer runs. Only plain
// files of that form are looked at, never followed through a link; a writer that still runs (this
// program, another) keeps its file. The number removed.
inline int clearInterruptedSaves(const char* path)
{
    if (!path || !*path)
        return 0;
    const QByteArray target = detail::resolved(path);
    const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
    if (name.isEmpty())
        return 0;
    DIR* dir = ::opendir(detail::folderOf(target).constData());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        const pid_t writer = detail::writerOf(entryName, name);
        if (writer == 0 || writer == ::getpid() || ::kill(writer, 0) == 0 || errno != ESRCH)
            continue;
        struct stat info;
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode) && ::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

// The file at path into TinyXML: Absent when there is none, Refused for anything but a regular
// file within the bounds. What cut-short saves of the file left beside it goes first.
inline Outcome load(const char* path, qint64 maxBytes, TiXmlDocument* document)
{
    if (!path)
        return {Status::Absent, QString(), 0};
    clearInterruptedSaves(path);
    QByteArray bytes;
    Outcome outcome = readRegularFile(path, maxBytes, &bytes);
    if (!outcome.loaded())
        return outcome;
    return parse(bytes, maxBytes, document);
}

// Who may read a file written here: as the umask allows, or its owner only whatever the umask.
enum class Access
{
    Umask,
    OwnerOnly,
};

namespace detail {

inline bool failedWith(int* error, int value)
{
    if (error)
        *error = value;
    return false;
}

// A name beside target that no file has, made now (as open makes a new file with mode 0666 and the
// umask): its descriptor, or -1 with errno set.
inline int createBeside(const QByteArray& target, QByteArray* name)
{
    static std::atomic<unsigned> serial{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = target + '.' + QByteArray::number(::getpid()) + '.' + QByteArray::number(++serial) + ".tmp";
        const int fd =
            ::open(name->constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace detail

// Writes the document to path, as a new file or in place of a regular one. The document is written
// to a new file beside it first, which takes the name only once it is whole and on the disk, so a
// write that fails (a full disk, a read-only folder) leaves the file as it was, never cut short.
// The file keeps its mode and owner (a new one gets the umask's mode); OwnerOnly makes it 0600
// either way. A name that is a link is written at the file it leads to. Anything else in the
// file's place (a directory, a pipe, a device) is refused without waiting and left as it is.
// error, when given, receives the system's error (errno) of a failed write. The answer is what the
// file holds afterwards: true once the new document has taken the name, false while the old one
// stays.
inline bool save(const TiXmlDocument& document, const char* path, Access access = Access::Umask,
                 int* error = nullptr)
{
    if (error)
        *error = 0;
    if (!path || !*path)
        return detail::failedWith(error, ENOENT);
    const QByteArray target = detail::resolved(path);
    struct stat existing;
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode))
        return detail::failedWith(error, S_ISDIR(existing.st_mode) ? EISDIR : EINVAL);
    QByteArray temporary;
    const int fd = detail::createBeside(target, &temporary);
    if (fd < 0)
        return detail::failedWith(error, errno);
    const auto discard = [&](int why) {
        ::unlink(temporary.constData());
        return detail::failedWith(error, why);
    };
    if (exists && access == Access::Umask) {
        // Best effort, as the file's own write kept them: its owner may be another.
        [[maybe_unused]] const int owned = ::fchown(fd, existing.st_uid, existing.st_gid);
    }
    const mode_t mode = access == Access::OwnerOnly ? 0600 : exists ? (existing.st_mode & 07777) : 0;
    if (mode != 0 && ::fchmod(fd, mode) != 0) {
        const int why = errno;
        ::close(fd);
        return discard(why);
    }
    std::FILE* file = ::fdopen(fd, "w");
    if (!file) {
        const int why = errno;
        ::close(fd);
        return discard(why);
    }
    errno = 0;
    bool written = document.SaveFile(file);
    int why = written ? 0 : errno;
    if (written && std::fflush(file) != 0) {
        written = false;
        why = errno;
    }
    if (written && ::fsync(::fileno(file)) != 0) {
        written = false;
        why = errno;
    }
    if (std::fclose(file) != 0 && written) {
        written = false;
        why = errno;
    }
    if (!written)
        return discard(why != 0 ? why : EIO);
    // Everything that can refuse the save happens before the rename: once the new file has the
    // name, the file holds the new document and the save is done, whatever follows.
    const int folderFd = ::open(detail::folderOf(target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return discard(errno);
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int renameError = errno;
        ::close(folderFd);
        return discard(renameError);
    }
    // The new name on the disk as well, so that a lost power does not bring back the old file. A
    // folder that cannot be synced (a network or FUSE file system that does not sync folders, a
    // failing disk) leaves the new file in place all the same: the save stands.
    [[maybe_unused]] const int synced = ::fsync(folderFd);
    ::close(folderFd);
    return true;
}

} // namespace pelko::xmlguard
