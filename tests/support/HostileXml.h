#pragma once
// What may stand in the place of an XML file that a guarded loader reads: every such loader is
// tested with these cases. Each case makes its file (or directory, or pipe) at a path; refused
// tells whether the loader must take it as absent, notAFile whether a save in its place must be
// refused too (anything else there may be written over, as a save writes the whole file anyway).
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <sys/stat.h>
#include <vector>

namespace pelko::test {

struct HostileXmlCase
{
    const char* what;
    std::function<bool(const QString& path)> make;
    bool refused;
    bool notAFile = false;
};

inline bool writeXmlBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The document followed by blanks up to size bytes (blanks may follow the root element).
inline QByteArray paddedTo(const QByteArray& document, qint64 size)
{
    return document + QByteArray(int(size - document.size()), ' ');
}

// good: a document the loader reads whole; maxBytes: the loader's size bound.
inline std::vector<HostileXmlCase> hostileXmlCases(const QByteArray& good, qint64 maxBytes)
{
    // Opening tags only: small enough for every size bound, and TinyXML recurses once per tag
    // before it could tell that none is closed.
    const QByteArray deep = QByteArray("<a>").repeated(200000);
    QByteArray attributes = "<a";
    for (int n = 0; n < 50000; ++n)
        attributes += " a" + QByteArray::number(n) + "=\"\"";
    attributes += "/>";
    return {
        {"the good document", [good](const QString& p) { return writeXmlBytes(p, good); }, false},
        {"the good document at the size bound",
         [good, maxBytes](const QString& p) { return writeXmlBytes(p, paddedTo(good, maxBytes)); }, false},
        {"a directory", [](const QString& p) { return QDir().mkpath(p); }, true, true},
        {"a pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; },
         true, true},
        {"200000 nested elements", [deep](const QString& p) { return writeXmlBytes(p, deep); }, true},
        {"a byte over the size bound",
         [good, maxBytes](const QString& p) { return writeXmlBytes(p, paddedTo(good, maxBytes + 1)); }, true},
        {"an element of 50000 attributes",
         [attributes](const QString& p) { return writeXmlBytes(p, attributes); }, true},
    };
}

} // namespace pelko::test
