#pragma once
// A text log file of bounded size: a write that would take the file past its limit first moves it to
// "<name>.1" (the older ones to "<name>.2" and on, up to the number kept; the one past that goes), so
// the log takes at most (kept + 1) times the limit on disk. The files are 0600 whatever the umask.
// Not thread-safe: one writer at a time (the error log's thread, or a caller holding its own lock).
#include <QByteArray>
#include <QString>

namespace pelko {

class RollingLogFile
{
public:
    // keepOpen: the file stays open between writes (a writer that owns it); otherwise it is opened
    // for each write and closed again, so a file moved or removed meanwhile is made anew.
    RollingLogFile(const QString& fileName, qint64 limitBytes, int keptFiles, bool keepOpen);
    ~RollingLogFile();
    RollingLogFile(const RollingLogFile&) = delete;
    RollingLogFile& operator=(const RollingLogFile&) = delete;

    // Appends the text as it is. Failures are not reported (there is nowhere to); the text is
    // dropped and the next write tries again.
    void write(const QByteArray& text);
    // Bytes in the current file as far as this writer knows.
    qint64 size() const { return m_size; }
    qint64 limitBytes() const { return m_limitBytes; }
    const QString& fileName() const { return m_fileName; }

private:
    bool open();
    void close();
    void rollOver();

    QString m_fileName;
    qint64 m_limitBytes;
    int m_keptFiles;
    bool m_keepOpen;
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace pelko
