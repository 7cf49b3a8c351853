/*
 * Looks into a backup copy through a connection that only reads, and compares the organisations of
 * two databases by their payer numbers. Opening the copy proves little, so problem() does the real
 * reading and turns the engine's failures into a reason to show. The other queries raise their
 * failures to the caller instead, so problem() belongs before them. payersOf takes a connection,
 * so its lists can come from a backup or from another open database, and sharePayerNumber compares
 * two such lists.
 */
#include "db/BackupFile.h"

#include "core/Text.h"
#include "db/Database.h"
#include "db/Schema.h"

#include <QSet>

BackupFile::BackupFile(const QString& path)
{
    m_connection.setFile(path);
    m_connection.connectForReading();
}

Problem BackupFile::problem()
{
    // Preparing a statement can raise as well as stepping it, so the statements are made inside
    // the try.
    try {
        // The first read tells a file that is no database or that another program holds.
        Statement tables(m_connection, QStringLiteral("select name from sqlite_schema"));
        while (tables.step()) {
        }
        for (const Schema::TableColumns& table : Schema::toolColumns()) {
            try {
                // Preparing resolves the names, so a missing table or column is refused here,
                // while "limit 0" keeps any row from being read.
                Statement probe(
                    m_connection,
                    QStringLiteral("select %1 from %2 limit 0").arg(table.columns, table.table));
                probe.run();
            } catch (const DatabaseFailure& failure) {
                // A table or a column that the tool reads missing.
                if (failure.statementRefused())
                    return {OpenProblem::OtherKind, {failure.engineText()}};
                // A held or damaged file is no matter of missing columns: the outer catch names it
                // by its code.
                throw;
            }
        }
        // Every page, index and row: a copy cut short or damaged on the disk shows here.
        Statement integrity(m_connection, QStringLiteral("pragma integrity_check(1)"));
        // The check gives the single row "ok" or the first fault it finds; no row at all leaves a
        // null text, which counts as damaged too.
        const QString verdict = integrity.step() ? integrity.value(0).toString() : QString();
        integrity.run();
        if (verdict != QStringLiteral("ok"))
            return {OpenProblem::Damaged, {verdict}};
    } catch (const DatabaseFailure& failure) {
        return failure.problem();
    }
    return {};
}

QList<BackupFile::Pack> BackupFile::packs()
{
    using namespace Schema;
    // The first arg call fills %1 to %9, the second %10 to %13. The subquery keeps a pack without
    // persons, with a count of 0; the join drops a pack without an organisation.
    static const QString sql
        = QStringLiteral(
              "select o.%1, p.%2, p.%3, p.%4, (select count(*) from %5 t where t.%6 = p.%7)"
              " from %8 p join %9 o on o.%10 = p.%11"
              " where p.%12 = 'THIRD_PU' and p.%13 = 'DRAFT' order by o.%1, p.%7")
              .arg(Organization::Title, Package::Alias, Package::Year, Package::Quarter,
                   Person::Table, Person::PackageId, Package::Id, Package::Table,
                   Organization::Table)
              .arg(Organization::Id, Package::OrganizationId, Package::PackageType,
                   Package::Status);
    QList<Pack> packs;
    Statement rows(m_connection, sql);
    while (rows.step()) {
        packs << Pack{rows.value(0).toString(),
                      Database::packageTitle(rows.value(1).toString(), rows.value(2).toString(),
                                             rows.value(3).toString()),
                      int(rows.integer(4))};
    }
    return packs;
}

QString BackupFile::encoding()
{
    Statement pragma(m_connection, QStringLiteral("pragma encoding"));
    const QString encoding = pragma.step() ? pragma.value(0).toString() : QString();
    pragma.run();
    return encoding;
}

QString Payer::text() const
{
    QStringList numbers;
    // Equal tax and fund numbers are shown once.
    for (const QString& number : {taxNumber, fundNumber}) {
        if (!Text::trimmed(number).isEmpty() && !numbers.contains(number))
            numbers << number;
    }
    // One arg call for both texts: in a chain, a "%1" inside the name would be replaced by the
    // numbers.
    return numbers.isEmpty()
        ? name
        : QStringLiteral("%1 (УНП %2)").arg(name, numbers.join(QStringLiteral(", ")));
}

QList<Payer> payersOf(Connection& connection)
{
    using namespace Schema;
    QList<Payer> payers;
    Statement rows(connection,
                   QStringLiteral("select %1, %2, %3 from %4")
                       .arg(Organization::Title, Organization::TaxPayerNumber,
                            Organization::FundPayerNumber, Organization::Table));
    while (rows.step()) {
        payers << Payer{rows.value(0).toString(), rows.value(1).toString(),
                        rows.value(2).toString()};
    }
    return payers;
}

std::optional<bool> sharePayerNumber(const QList<Payer>& a, const QList<Payer>& b)
{
    // Tax and fund numbers go into one set, so a tax number "190000001" matches a fund number "
    // 190000001 ".
    const auto numbersOf = [](const QList<Payer>& payers) {
        QSet<QString> numbers;
        for (const Payer& payer : payers) {
            for (const QString& number : {payer.taxNumber, payer.fundNumber}) {
                if (const QStringView trimmed = Text::trimmed(number); !trimmed.isEmpty())
                    numbers.insert(trimmed.toString());
            }
        }
        return numbers;
    };
    const QSet<QString> first = numbersOf(a);
    const QSet<QString> second = numbersOf(b);
    if (first.isEmpty() || second.isEmpty())
        return std::nullopt;
    return first.intersects(second);
}
