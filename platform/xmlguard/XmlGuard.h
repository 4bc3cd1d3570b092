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
#include <QString>
#include <QXmlStreamReader>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
constexpr qint64 kSmallFileBytes = qint64(1) << 20;
constexpr qint64 kLargeFileBytes = qint64(8) << 20;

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

// The file at path into TinyXML: Absent when there is none, Refused for anything but a regular
// file within the bounds.
inline Outcome load(const char* path, qint64 maxBytes, TiXmlDocument* document)
{
    if (!path)
        return {Status::Absent, QString(), 0};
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

// Writes the document to path, as a new file or over a regular one. Anything else in its place (a
// directory, a pipe, a device) is refused without waiting and left as it is.
inline bool save(const TiXmlDocument& document, const char* path, Access access = Access::Umask)
{
    if (!path)
        return false;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
                          access == Access::OwnerOnly ? 0600 : 0666);
    if (fd < 0)
        return false;
    struct stat info;
    const int flags = ::fcntl(fd, F_GETFL);
    const bool ready = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && flags >= 0 &&
                       ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0 &&
                       (access == Access::Umask || ::fchmod(fd, 0600) == 0) && ::ftruncate(fd, 0) == 0;
    std::FILE* file = ready ? ::fdopen(fd, "w") : nullptr;
    if (!file) {
        ::close(fd);
        return false;
    }
    const bool written = document.SaveFile(file);
    return std::fclose(file) == 0 && written;
}

} // namespace pelko::xmlguard
