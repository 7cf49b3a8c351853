#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Test and demo material written on the spot: a database of the outside program with a small
// data set, and pack files in Windows-1251.
namespace Fixtures {

// The schema of the outside program's tables (see docs/schema.md): the only index it promises
// is the one on third_pu(package_id).
extern const char* const SchemaSql;
// Indexes the outside program may have on the child tables, or may not: the tool needs none.
extern const char* const ChildIndexesSql;
// Organisations, packs and persons that the tests rely on (see docs/schema.md).
extern const char* const DemoDataSql;

enum class Schema { Bare, Indexed }; // without or with ChildIndexesSql

// Creates a database file with the schema and, when withData, the demo data. Replaces a file.
void createDatabase(const QString& path, bool withData = true, Schema schema = Schema::Bare);
// Runs SQL on a database file outside the tool (a fresh connection each time).
void runSql(const QString& path, const QString& sql);
// The first column of the first row of a query, as text ("" for no row or NULL).
QString queryText(const QString& path, const QString& sql);
// All rows of a query, columns joined with "|", rows in the engine's order.
QStringList queryRows(const QString& path, const QString& sql);
// Every row of every table of the schema, by table and id.
QStringList allRows(const QString& path);

// Writes lines in Windows-1251, each followed by lineEnd (also the last one).
void writePack(const QString& path, const QStringList& lines, const QByteArray& lineEnd = "\r\n");
void writeBytes(const QString& path, const QByteArray& bytes);
// The whole content of a file; empty when it cannot be read.
QByteArray readBytes(const QString& path);
QByteArray cp1251(const QString& text);
QString fromCp1251(const QByteArray& bytes);

// The demo pack for the demo database: organisation 1, draft pack 1.
QStringList demoPackLines();

// A large draft pack: a database of organisation 1 (payer 190000001) with its draft pack 1 of
// persons 1 to N (numbers such as 0000001A001PB1), each with twelve month rows and two periods.
void createLargeDatabase(const QString& path, int persons, Schema schema = Schema::Bare);
// The pack file for it: persons whose numbers run from firstNumber, each with twelve month lines
// and two experience lines. Numbers 1 to N are the persons of the database. personalNumber,
// when given, spells the personal number of a number in place of the database's spelling.
void writeLargePack(const QString& path, int persons, int firstNumber = 1,
                    const std::function<QString(int number)>& personalNumber = {});

} // namespace Fixtures
