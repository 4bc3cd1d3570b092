#pragma once
// The program's own version (version.txt beside it), the background update check, and the
// start of the updater Lofter when a newer version is known.
#include "platform/threadend/QThreadEnd.h"

#include <QDateTime>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <mutex>

struct sVersionRecord
{
    QString appName;
    QString versionText;
    unsigned int number[5] = {0, 0, 0, 0, 0};
    QDateTime releaseDate;
    QString email, homepage, downloadAddress, whatsNew;
};

class CAppVersionInfo : public QThread
{
    Q_OBJECT

public:
    static CAppVersionInfo* instance();
    // Stops and deletes the instance, forgets the update check and starts the tick counter
    // afresh; for test programs that give each case an application directory of its own.
    static void releaseInstance();

    // The question sent to the update service: fills the 1184-byte buffer with the answer and
    // tells whether a newer version exists. The facade's checkAppVersionUpdate by default.
    using UpdateCheck = std::function<bool(char* info)>;
    static void setUpdateCheck(UpdateCheck check);

    bool checkUpdate();
    bool runUpdater();

    const sVersionRecord& localVersion() const { return m_local; }
    sVersionRecord offeredVersion() const;
    bool updatable() const { return m_updatable; }
    bool versionFileExists() const { return m_versionFileExists; }
    bool updateAvailable() const { return m_updateAvailable.load(); }
    // Update checks run so far, and the tick of the loop at which the last one ran.
    int checksRun() const { return m_checksRun.load(); }

    void startChecking();
    void stopChecking();

    // The updater program beside the executable.
    static QString updaterPath();

signals:
    void appUpdated(bool available);

protected:
    void run() override;

private:
    CAppVersionInfo();
    ~CAppVersionInfo() override;
    void readVersionFile();

    sVersionRecord m_local;
    sVersionRecord m_offered;
    mutable std::mutex m_offeredMutex;
    bool m_updatable = false;
    bool m_versionFileExists = false;
    std::atomic<bool> m_updateAvailable{false};
    std::atomic<bool> m_running{false};
    std::atomic<int> m_checksRun{0};
    std::atomic<int> m_tickMs{100}; // read from the settings on the GUI thread, before each start
    pelko::QThreadEnd m_threadEnd;  // taken after every stop and before a restart
};
