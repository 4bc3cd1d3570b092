// The device-list backup file: every row of the Devices table as one line of the form
//   insert into Devices(ID,GroupID,Name,...) values(1,0,'name',...);
// The file is chosen by the user and may come from anywhere, so the import never runs its text:
// it reads each line as column names and literal values and binds those into its own INSERT. It
// takes what the add exports would: lines of at most kMaxBackupLineBytes, 32-bit integers, no
// second device of a name or address, at most kMaxDevices devices in all.
#include "core/stores/DeviceInfoManager.h"

#include "core/base/WriteLogThread.h"
#include "platform/fileguard/FileGuard.h"
#include "platform/privatefiles/PrivateFiles.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// The Devices columns in table order; a line may name any of them, each at most once.
const char* const kDeviceColumns[] = {"ID",         "GroupID",    "Name",        "Address",
                                      "Port",       "CloudID",    "MAC",         "UserName",
                                      "Password",   "AnalogChan", "DigitalChan", "AlarmChan",
                                      "DeviceType", "LoginType",  "Vendor",      "AlarmInputChan"};
constexpr int kColumnCount = int(sizeof kDeviceColumns / sizeof kDeviceColumns[0]);

const QString& fixedInsert()
{
    static const QString sql = [] {
        QStringList names;
        QStringList marks;
        for (const char* column : kDeviceColumns) {
            names << QLatin1String(column);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO Devices (%1) VALUES(%2)").arg(names.join(','), marks.join(','));
    }();
    return sql;
}

int columnIndex(const QString& name)
{
    for (int n = 0; n < kColumnCount; ++n) {
        if (name.compare(QLatin1String(kDeviceColumns[n]), Qt::CaseInsensitive) == 0)
            return n;
    }
    return -1;
}

QString literalOf(const QSqlField& field, const QVariant& value)
{
    const int type = value.isNull() ? field.metaType().id() : value.metaType().id();
    if (type == QMetaType::QString) {
        QString text = value.toString();
        text.replace(QLatin1Char('\''), QLatin1String("''"));
        return QStringLiteral("'%1'").arg(text);
    }
    if (type == QMetaType::QByteArray) {
        if (value.isNull())
            return QStringLiteral("null");
        return QStringLiteral("E'%1'").arg(QString::fromLatin1(value.toByteArray().toHex()));
    }
    return value.isNull() ? QString() : value.toString();
}

// A reader over one line of the backup file.
class LineParser
{
public:
    explicit LineParser(const QString& line) : m_text(line) {}

    // Fills values (one per Devices column, null where the line names none); false when the line
    // is not exactly one insert of the exported form.
    bool parse(QVariantList* values)
    {
        if (!keyword("insert") || !keyword("into") || !keyword("Devices") || !symbol('('))
            return false;
        std::vector<int> columns;
        do {
            const int column = columnIndex(identifier());
            if (column < 0 || std::find(columns.begin(), columns.end(), column) != columns.end())
                return false;
            columns.push_back(column);
        } while (symbol(','));
        if (!symbol(')') || !keyword("values") || !symbol('('))
            return false;
        QVariantList row(kColumnCount);
        size_t taken = 0;
        do {
            QVariant value;
            if (taken >= columns.size() || !literal(&value))
                return false;
            row[columns[taken++]] = value;
        } while (symbol(','));
        if (taken != columns.size() || !symbol(')') || !symbol(';'))
            return false;
        skipSpace();
        if (m_pos != m_text.size())
            return false;
        *values = row;
        return true;
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
    }
    bool symbol(QChar c)
    {
        skipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    QString identifier()
    {
        skipSpace();
        const qsizetype start = m_pos;
        while (m_pos < m_text.size() &&
               (m_text[m_pos].isLetterOrNumber() || m_text[m_pos] == QLatin1Char('_')) &&
               m_text[m_pos].unicode() < 128)
            ++m_pos;
        return m_text.mid(start, m_pos - start);
    }
    bool keyword(const char* word)
    {
        const qsizetype start = m_pos;
        if (identifier().compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
        m_pos = start;
        return false;
    }
    // Quoted text ('' stands for one quote), E'hex' bytes, null, an integer, or nothing (null).
    bool literal(QVariant* value)
    {
        skipSpace();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char(',') || c == QLatin1Char(')')) {
            *value = QVariant();
            return true;
        }
        if (c == QLatin1Char('\''))
            return quoted(value);
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && m_pos + 1 < m_text.size() &&
            m_text[m_pos + 1] == QLatin1Char('\'')) {
            ++m_pos;
            QVariant text;
            if (!quoted(&text))
                return false;
            const QByteArray hex = text.toString().toLatin1();
            if (hex.isEmpty() || hex.size() % 2 != 0)
                return false;
            for (char h : hex) {
                if (!std::isxdigit(static_cast<unsigned char>(h)))
                    return false;
            }
            *value = QByteArray::fromHex(hex);
            return true;
        }
        if (keyword("null")) {
            *value = QVariant();
            return true;
        }
        const qsizetype start = m_pos;
        if (c == QLatin1Char('-') || c == QLatin1Char('+'))
            ++m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= QLatin1Char('0') &&
               m_text[m_pos] <= QLatin1Char('9'))
            ++m_pos;
        bool ok = false;
        const qlonglong number = m_text.mid(start, m_pos - start).toLongLong(&ok);
        if (!ok)
            return false;
        *value = number;
        return true;
    }
    bool quoted(QVariant* value)
    {
        ++m_pos; // the opening quote
        QString text;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos++];
            if (c != QLatin1Char('\'')) {
                text += c;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('\'')) {
                text += c;
                ++m_pos;
                continue;
            }
            *value = text;
            return true;
        }
        return false; // no closing quote
    }

    const QString m_text;
    qsizetype m_pos = 0;
};

} // namespace

int CDeviceInfoManager::exportBackup(const QString& directory)
{
    // An empty directory would name a file in the file system's root.
    if (directory.isEmpty())
        return -1;
    QByteArray text;
    QSqlDatabase db;
    // A cloud account's devices live in memory only; its file holds no rows.
    if (!isCloud() && m_store.database(&db)) {
        const QStringList tables = db.tables(QSql::Tables);
        for (const QString& table : tables) {
            if (!table.startsWith(QLatin1String("Devices")))
                continue;
            QSqlQuery query;
            if (!m_store.exec(QStringLiteral("select * from %1")
                                  .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName)),
                              {}, &query))
                continue;
            while (query.next()) {
                const QSqlRecord record = query.record();
                QStringList names;
                QStringList values;
                for (int n = 0; n < record.count(); ++n) {
                    names << record.fieldName(n);
                    values << literalOf(record.field(n), query.value(n));
                }
                text +=
                    QStringLiteral("%1 %2;")
                        .arg(QStringLiteral("insert into %1(%2)").arg(table, names.join(QLatin1Char(','))),
                             QStringLiteral("values(%1)").arg(values.join(QLatin1Char(','))))
                        .toUtf8();
                text += '\n';
            }
        }
    }
    // The file holds the device passwords' cipher text under a built-in key: its owner's alone,
    // like devices.db. Written whole or not at all: a failed write keeps any earlier file.
    return pelko::writePrivateFile(directory + QLatin1Char('/') + QLatin1String(kBackupFileName), text) ? 0
                                                                                                        : -1;
}

namespace {

// Reads the file line by line without ever holding more than one bounded line: a longer line is
// read past in pieces and reported as too long.
class BoundedLineReader
{
public:
    explicit BoundedLineReader(QIODevice* device) : m_device(device) {}

    // False at the end of the file; *tooLong when the line was over the bound (line then empty).
    bool next(QByteArray* line, bool* tooLong)
    {
        if (m_device->atEnd())
            return false;
        // Room for a line one byte over the bound and its CR LF tells a line at the bound from a
        // longer one.
        *line = m_device->readLine(CDeviceInfoManager::kMaxBackupLineBytes + 3);
        const bool cut = !line->endsWith('\n') && !m_device->atEnd();
        if (cut) {
            // The rest of the line, piece by piece.
            char piece[4096];
            for (;;) {
                const qint64 got = m_device->readLine(piece, sizeof piece);
                if (got <= 0 || piece[got - 1] == '\n')
                    break;
            }
        }
        while (line->endsWith('\n') || line->endsWith('\r'))
            line->chop(1);
        *tooLong = cut || line->size() > CDeviceInfoManager::kMaxBackupLineBytes;
        if (*tooLong)
            line->clear();
        return true;
    }

private:
    QIODevice* m_device;
};

int columnOf(const char* name)
{
    return columnIndex(QLatin1String(name));
}

// A row's integers must fit the record's 32-bit fields (a larger one would be read back cut, and
// a cut ID names another device); the ID, when given, must be one the store could have given.
bool integersFit(const QVariantList& values)
{
    static const int idColumn = columnOf("ID");
    for (int n = 0; n < values.size(); ++n) {
        const QVariant& value = values[n];
        if (value.metaType().id() != QMetaType::LongLong)
            continue;
        const qlonglong number = value.toLongLong();
        const qlonglong lowest = n == idColumn ? 1 : std::numeric_limits<int32_t>::min();
        if (number < lowest || number > std::numeric_limits<int32_t>::max())
            return false;
    }
    return true;
}

} // namespace

int CDeviceInfoManager::importBackup(const QString& directory, BackupImportCounts* counts)
{
    BackupImportCounts tally;
    if (directory.isEmpty())
        return -1;
    QFile file;
    if (!pelko::fileguard::openForReading(
             &file, directory + QLatin1Char('/') + QLatin1String(kBackupFileName), pelko::fileguard::kAnySize)
             .loaded())
        return -1;
    const bool cloud = isCloud();
    // One transaction for the whole file; a refused row (its id is taken) fails alone.
    std::unique_ptr<CStoreBase::Transaction> transaction;
    int stored = 0;
    if (!cloud) {
        transaction = std::make_unique<CStoreBase::Transaction>(m_store);
        QSqlQuery query;
        if (m_store.exec(QStringLiteral("SELECT COUNT(*) FROM Devices"), {}, &query) && query.next())
            stored = query.value(0).toInt();
    }
    static const int nameColumn = columnOf("Name");
    static const int addressColumn = columnOf("Address");
    // The same device under another id: the name, or an address that is not empty, is taken.
    const auto duplicate = [this](const QVariantList& values) {
        QSqlQuery query;
        const QVariant address = values[addressColumn];
        if (!m_store.exec(QStringLiteral("SELECT COUNT(*) FROM Devices WHERE Name=? OR "
                                         "(Address IS NOT NULL AND Address<>'' AND Address=?)"),
                          {values[nameColumn], address}, &query) ||
            !query.next())
            return true;
        return query.value(0).toInt() > 0;
    };
    BoundedLineReader reader(&file);
    QByteArray raw;
    bool tooLong = false;
    while (reader.next(&raw, &tooLong)) {
        if (!tooLong && raw.trimmed().isEmpty())
            continue;
        QVariantList values;
        if (tooLong || cloud || stored >= kMaxDevices || !LineParser(QString::fromUtf8(raw)).parse(&values) ||
            !integersFit(values) || duplicate(values) || !m_store.exec(fixedInsert(), values)) {
            ++tally.skipped;
            continue;
        }
        ++tally.added;
        ++stored;
    }
    // A commit the file did not take keeps none of the rows: the import failed, and says why.
    int result = 0;
    if (transaction && !transaction->commit()) {
        tally.skipped += tally.added;
        tally.added = 0;
        result = m_store.lastWriteResult();
        if (result == PELKO_CLIENT_ERROR_UNKNOWN)
            result = -1;
    }
    CWriteLogThread::instance()->append(QStringLiteral("Import devices: %1 rows taken, %2 lines skipped")
                                            .arg(tally.added)
                                            .arg(tally.skipped));
    if (counts)
        *counts = tally;
    return result;
}
