// The device-list backup file: every row of the Devices table as one line of the form
//   insert into Devices(ID,GroupID,Name,...) values(1,0,'name',...);
// The file is chosen by the user and may come from anywhere, so the import never runs its text:
// it reads each line as column names and literal values and binds those into its own INSERT.
#include "core/stores/DeviceInfoManager.h"

#include <QFile>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <cctype>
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
    QStringList lines;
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
                lines << QStringLiteral("%1 %2;").arg(
                    QStringLiteral("insert into %1(%2)").arg(table, names.join(QLatin1Char(','))),
                    QStringLiteral("values(%1)").arg(values.join(QLatin1Char(','))));
            }
        }
    }
    // Written whole or not at all: a failed write keeps any earlier file.
    QSaveFile file(directory + QLatin1Char('/') + QLatin1String(kBackupFileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return -1;
    for (const QString& line : lines) {
        file.write(line.toUtf8());
        file.write("\n", 1);
    }
    return file.commit() ? 0 : -1;
}

int CDeviceInfoManager::importBackup(const QString& directory, BackupImportCounts* counts)
{
    BackupImportCounts tally;
    if (directory.isEmpty())
        return -1;
    QFile file(directory + QLatin1Char('/') + QLatin1String(kBackupFileName));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return -1;
    const bool cloud = isCloud();
    // One transaction for the whole file; a refused row (its id is taken) fails alone.
    std::unique_ptr<CStoreBase::Transaction> transaction;
    if (!cloud)
        transaction = std::make_unique<CStoreBase::Transaction>(m_store);
    while (!file.atEnd()) {
        QByteArray raw = file.readLine();
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        if (raw.trimmed().isEmpty())
            continue;
        QVariantList values;
        if (cloud || !LineParser(QString::fromUtf8(raw)).parse(&values) ||
            !m_store.exec(fixedInsert(), values)) {
            ++tally.skipped;
            continue;
        }
        ++tally.added;
    }
    if (transaction && !transaction->commit()) {
        tally.skipped += tally.added;
        tally.added = 0;
    }
    if (counts)
        *counts = tally;
    return 0;
}
