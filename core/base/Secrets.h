#pragma once
// Keys and built-in credentials of the library, as settings. Every value has its default in code;
// the application's config.ini beside the executable may override it (group "Secrets"). The GUI's
// password cipher takes its key from here too, so one place decides what is built in.
#include <QByteArray>
#include <QString>

namespace pelko {

struct Secrets
{
    QByteArray deviceKeyA;           // device passwords at rest (every caller selects this key)
    QByteArray deviceKeyB;           // device passwords when the key selector is false
    QByteArray clientKey;            // passwords of the client's own local users
    QByteArray defaultAdminPassword; // password of the built-in "admin" row of a new users store
};

// Read once, on first use. Keys are written in config.ini as 16 hexadecimal digits
// ("Secrets/deviceKeyA", "Secrets/deviceKeyB", "Secrets/clientKey"); a value that is not exactly
// 8 bytes of hexadecimal is ignored in favour of the default. "Secrets/defaultAdminPassword" is
// plain text.
const Secrets& secrets();
// Reads the values from an INI file as secrets() does (defaults when the file or a key is
// missing or malformed).
Secrets readSecrets(const QString& iniPath);

} // namespace pelko
