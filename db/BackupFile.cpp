#include "db/BackupFile.h"

#include "db/Connection.h"

#include <sqlite3.h>

#include <utility>

namespace {

// The tables and columns the tool reads and writes: a copy without one of them is not the
// outside program's database, and the window's lists and the merge would fail on it.
const std::pair<const char*, const char*> ToolColumns[] = {
    {"organization", "id, name, unp_tax, unp_fond"},
    {"package", "id, organization_id, package_type, status, type, year, quarter, alias"},
    {"third_pu",
     "id, package_id, insurance_number, last_name, first_name, middle_name,"
     " category_code, order_date, order_number, third_pu_original_id"},
    {"third_pu_payments",
     "id, third_pu_id, third_pu_original_id, month, min_wage_code, payment_sum, aid_sum,"
     " ins_accrued_contrib_worker, ins_accrued_contrib_pension, ins_accrued_contrib_social,"
     " ins_paid_contrib_worker, ins_paid_contrib_payer, ins_pay_percent_worker,"
     " ins_pay_percent_pension, ins_pay_percent_social"},
    {"third_pu_experience",
     "id, third_pu_id, third_pu_original_id, start_date, end_date, activity_code"},
};

// The result of one statement and the rows it gave, each row its columns' texts.
struct Result {
    int code = SQLITE_OK;
    QList<QStringList> rows;
};

Result run(sqlite3* db, const QString& sql)
{
    Result result;
    sqlite3_stmt* statement = nullptr;
    result.code = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr);
    while (result.code == SQLITE_OK || result.code == SQLITE_ROW) {
        result.code = sqlite3_step(statement);
        if (result.code != SQLITE_ROW)
            break;
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            row << QString::fromUtf8(
                reinterpret_cast<const char*>(sqlite3_column_text(statement, c)));
        result.rows << row;
    }
    if (result.code == SQLITE_DONE)
        result.code = SQLITE_OK;
    sqlite3_finalize(statement);
    return result;
}

} // namespace

BackupFile::BackupFile(const QString& path)
    : m_path(path)
{
    sqlite3* db = nullptr;
    const int rc = Connection::openForReading(path, &db);
    if (rc != SQLITE_OK)
        throw DatabaseFailure::ofEngine(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    m_db = db;
}

BackupFile::~BackupFile()
{
    sqlite3_close_v2(m_db);
}

QString BackupFile::problem()
{
    const auto failed = [this](const Result& result) -> QString {
        switch (result.code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("файл занят другой программой");
        case SQLITE_NOTADB:
            return QStringLiteral("файл не является базой данных");
        case SQLITE_CORRUPT:
            return QStringLiteral("файл поврежден");
        default:
            return QStringLiteral("файл не удалось прочитать (сообщение SQLite: %1)")
                .arg(QString::fromUtf8(sqlite3_errmsg(m_db)));
        }
    };
    // The first read tells a file that is no database or that another program holds.
    const Result tables = run(m_db, QStringLiteral("select name from sqlite_schema"));
    if (tables.code != SQLITE_OK)
        return failed(tables);
    for (const auto& [table, columns] : ToolColumns) {
        const Result probe = run(m_db,
                                 QStringLiteral("select %1 from %2 limit 0")
                                     .arg(QLatin1String(columns), QLatin1String(table)));
        if ((probe.code & 0xff) == SQLITE_ERROR)
            return QStringLiteral("это не база данных программы ВводДПУ: ")
                + QString::fromUtf8(sqlite3_errmsg(m_db));
        if (probe.code != SQLITE_OK)
            return failed(probe);
    }
    // Every page, index and row: a copy cut short or damaged on the disk shows here.
    const Result integrity = run(m_db, QStringLiteral("pragma integrity_check(1)"));
    if (integrity.code != SQLITE_OK)
        return failed(integrity);
    if (integrity.rows.value(0).value(0) != QStringLiteral("ok"))
        return QStringLiteral("файл поврежден: ") + integrity.rows.value(0).value(0);
    return {};
}

QList<BackupFile::Pack> BackupFile::packs()
{
    const Result result = run(
        m_db,
        QStringLiteral("select o.name, p.alias, p.year, p.quarter,"
                       " (select count(*) from third_pu t where t.package_id = p.id)"
                       " from package p join organization o on o.id = p.organization_id"
                       " where p.package_type = 'THIRD_PU' and p.status = 'DRAFT'"
                       " order by o.name, p.id"));
    if (result.code != SQLITE_OK)
        throw DatabaseFailure::ofEngine(result.code, QString::fromUtf8(sqlite3_errmsg(m_db)));
    QList<Pack> packs;
    for (const QStringList& row : result.rows) {
        QString name = row[1];
        if (!row[2].isEmpty())
            name += QStringLiteral(", %1 год").arg(row[2]);
        if (!row[3].isEmpty() && row[3] != QStringLiteral("0"))
            name += QStringLiteral(", %1 квартал").arg(row[3]);
        packs << Pack{row[0], name, row[4].toInt()};
    }
    return packs;
}

QString BackupFile::encoding()
{
    const Result result = run(m_db, QStringLiteral("pragma encoding"));
    if (result.code != SQLITE_OK)
        throw DatabaseFailure::ofEngine(result.code, QString::fromUtf8(sqlite3_errmsg(m_db)));
    return result.rows.value(0).value(0);
}
