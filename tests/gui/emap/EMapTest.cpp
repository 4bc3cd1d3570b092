/*
 * Makes the input of the e-map tests and reads their results back. Pictures go to disk, while
 * documents are parsed from text in memory and only carry the path they would be saved to. Saved
 * files are read by xmllint, a parser other than the TinyXML that the documents use. Pipe runs a
 * thread of its own from its constructor to its destructor.
 */
#include "tests/gui/emap/EMapTest.h"

#include "gui/emap/EMapDocument.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <tinyxml.h>
#include <unistd.h>

namespace emaptest {

QString writePicture(const QString& path, int width, int height, Qt::GlobalColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    return image.save(path, "PNG") ? path : QString();
}

QString xpath(const QString& file, const QString& expression)
{
    // The replacement text on a timeout, or when xmllint cannot be started, matches no expected
    // value, so the comparison in the test fails and shows the cause.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, file});
    if (!xmllint.waitForFinished(10000))
        return QStringLiteral("<xmllint did not finish>");
    return QString::fromUtf8(xmllint.readAllStandardOutput()).trimmed();
}

std::unique_ptr<TiXmlDocument> documentOf(const QString& folder, const QByteArray& xml)
{
    auto document = std::make_unique<TiXmlDocument>(emap::mapFilePath(folder).toLocal8Bit().constData());
    document->Parse(xml.constData());
    return document;
}

namespace {

TiXmlElement* findBelow(TiXmlElement* element, const char* name, const QString& id)
{
    // Depth first: a child is compared before its own descendants, and those before its next
    // sibling.
    for (TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (std::strcmp(child->Value(), name) == 0 && emap::attributeText(child, "id") == id)
            return child;
        if (TiXmlElement* found = findBelow(child, name, id))
            return found;
    }
    return nullptr;
}

} // namespace

TiXmlElement* findElement(TiXmlDocument* document, const char* name, const QString& id)
{
    return document && document->RootElement() ? findBelow(document->RootElement(), name, id) : nullptr;
}

Pipe::Pipe(const QString& path, int graceMs) : m_path(path)
{
    QFile::remove(path);
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qWarning("no pipe made at %s", qPrintable(path));
    m_releaser = std::thread([this, graceMs] {
        for (int waited = 0; waited < graceMs && !m_done; waited += 20)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!m_done) {
            // A non-blocking open for writing fails while no reader has the pipe open, so success
            // proves that a reader was there. Closing again gives that reader its end of file.
            const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                m_released = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
}

Pipe::~Pipe()
{
    // The flag comes before the join, as both loops of the thread end only on it.
    m_done = true;
    m_releaser.join();
    QFile::remove(m_path);
}

} // namespace emaptest
