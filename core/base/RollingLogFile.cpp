/*
 * Appends text to a private log file and rolls it over when the next text would pass the limit.
 * write opens the file if needed, calls rollOver when there is no room, then writes until all
 * bytes are out or a write fails. m_size follows the current file: open reads it from the file and
 * write adds to it.
 */
#include "core/base/RollingLogFile.h"

#include "platform/privatefiles/PrivateFiles.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace pelko {

RollingLogFile::RollingLogFile(const QString& fileName, qint64 limitBytes, int keptFiles, bool keepOpen)
    : m_fileName(fileName), m_limitBytes(limitBytes), m_keptFiles(keptFiles < 1 ? 1 : keptFiles),
      m_keepOpen(keepOpen)
{
    if (m_keepOpen)
        open(); // a run started in the same second appends to the same file
}

RollingLogFile::~RollingLogFile()
{
    close();
}

bool RollingLogFile::open()
{
    if (m_fd >= 0)
        return true;
    m_fd = openPrivateFileForAppend(m_fileName);
    if (m_fd < 0)
        return false;
    struct stat info;
    m_size = ::fstat(m_fd, &info) == 0 ? qint64(info.st_size) : 0;
    return true;
}

void RollingLogFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void RollingLogFile::write(const QByteArray& text)
{
    if (!open()) // the folder may have been made or mended since
        return;
    // With a limit of 1000 and 900 bytes in the file, 200 more roll it over and 100 still fit. An
    // empty file is not rolled, however long the text.
    if (m_size > 0 && m_size + text.size() > m_limitBytes) {
        rollOver();
        if (m_fd < 0)
            return;
    }
    const char* data = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(m_fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        data += written;
        left -= written;
        m_size += written;
    }
    if (!m_keepOpen)
        close();
}

void RollingLogFile::rollOver()
{
    close();
    // "<name>.1" is the newest older file; the one past the kept number goes.
    const QByteArray base = QFile::encodeName(m_fileName);
    // Starts at the oldest so that no file is overwritten before it has moved: with 3 kept, .2
    // becomes .3, then .1 becomes .2.
    for (int n = m_keptFiles; n > 1; --n)
        std::rename((base + '.' + QByteArray::number(n - 1)).constData(),
                    (base + '.' + QByteArray::number(n)).constData());
    std::rename(base.constData(), (base + ".1").constData());
    open();
}

} // namespace pelko
