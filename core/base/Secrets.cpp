/*
 * Builds the Secrets record from defaults in code and the values that config.ini puts in their
 * place. readSecrets opens the file if it exists and passes each key through keySetting, which
 * falls back to the default for a malformed value. secrets caches the result under a mutex and
 * builds a new one when the application directory's generation changes.
 */
#include "core/base/Secrets.h"

#include "core/base/AppPaths.h"
#include "core/base/SettingsFile.h"

#include <QFileInfo>
#include <QSettings>
#include <cctype>
#include <memory>
#include <mutex>
#include <vector>

namespace pelko {

namespace {

QByteArray keySetting(const QSettings* settings, const char* name, const char* defaultHex)
{
    const QByteArray fallback = QByteArray::fromHex(defaultHex);
    if (!settings)
        return fallback;
    const QString text = settings->value(QStringLiteral("Secrets/") + QLatin1String(name)).toString();
    if (text.size() != 16)
        return fallback;
    // QByteArray::fromHex skips characters that are not hexadecimal, so without this check a
    // mistyped value would give a shorter key.
    for (const QChar c : text) {
        if (!isxdigit(static_cast<unsigned char>(c.toLatin1())))
            return fallback;
    }
    return QByteArray::fromHex(text.toLatin1());
}

} // namespace

Secrets readSecrets(const QString& path)
{
    std::unique_ptr<QSettings> settings;
    if (QFileInfo::exists(path))
        settings = std::make_unique<QSettings>(settingsFile(path), QSettings::IniFormat);

    Secrets s;
    s.deviceKeyA = keySetting(settings.get(), "deviceKeyA", "e83fa61d5b27c940");
    s.deviceKeyB = keySetting(settings.get(), "deviceKeyB", "5fd2a8c63e1b7094");
    s.clientKey = keySetting(settings.get(), "clientKey", "9c4e7b3fa5d2816e");
    s.defaultAdminPassword = QByteArrayLiteral("plume");
    if (settings) {
        const QVariant admin = settings->value(QStringLiteral("Secrets/defaultAdminPassword"));
        if (admin.isValid())
            s.defaultAdminPassword = admin.toString().toUtf8();
    }
    return s;
}

const Secrets& secrets()
{
    // Read again only when a test program has moved the application directory; the values read
    // before are kept, so a reference that a caller still holds stays good.
    static std::mutex lock;
    // Growing the vector moves only the pointers; the records they own stay where they are.
    static std::vector<std::unique_ptr<const Secrets>> read;
    static uint64_t readIn = 0;
    const std::lock_guard<std::mutex> hold(lock);
    const uint64_t generation = appDirectoryGeneration();
    // The empty test covers the first call, when the generation may equal the initial 0 of readIn.
    if (read.empty() || readIn != generation) {
        read.push_back(
            std::make_unique<const Secrets>(readSecrets(appDirectory() + QStringLiteral("/config.ini"))));
        readIn = generation;
    }
    return *read.back();
}

} // namespace pelko
