#pragma once
// Helpers of the e-map tests: documents and pictures in a temporary folder laid out as a user's
// folder (map.xml beside maps/), and the file read back with xmllint.
#include <QPoint>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <thread>

class TiXmlDocument;
class TiXmlElement;

namespace emaptest {

// A picture file of the size, written as PNG; its path.
QString writePicture(const QString& path, int width, int height, Qt::GlobalColor colour = Qt::darkCyan);
// The file's nodes at the XPath, as xmllint prints them (empty when nothing matches).
QString xpath(const QString& file, const QString& expression);
// A document on <folder>/map.xml made of the XML text, with the file name set for saving.
std::unique_ptr<TiXmlDocument> documentOf(const QString& folder, const QByteArray& xml);
// The first element below the root whose name and "id" match, at any depth.
TiXmlElement* findElement(TiXmlDocument* document, const char* name, const QString& id);

// A named pipe at path for the life of the object. A reader stuck on it is let go after a grace
// time (a writer opens and closes it), so that a test of a reader that waits ends; released()
// tells whether that was needed.
class Pipe
{
public:
    explicit Pipe(const QString& path, int graceMs = 15000);
    ~Pipe();
    bool released() const { return m_released; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_released{false};
    std::thread m_releaser;
};

} // namespace emaptest
