#include "demo/Fixtures.h"

#include <QFile>

#include <sqlite3.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <QStringDecoder>
#include <QStringEncoder>
#endif

#include <stdexcept>

namespace Fixtures {

const char* const SchemaSql = R"SQL(
create table organization (
  id integer primary key autoincrement,
  name varchar(255) not null,
  unp_tax varchar(20),
  unp_fond varchar(20),
  address varchar(255) default '',
  created_at text default current_timestamp
);
create table package (
  id integer primary key autoincrement,
  organization_id integer not null references organization(id),
  package_type varchar(20) not null,
  status varchar(20) not null default 'DRAFT',
  type varchar(20),
  year integer,
  quarter integer,
  alias varchar(100),
  created_at text default current_timestamp
);
create table third_pu (
  id integer primary key autoincrement,
  package_id integer not null references package(id),
  insurance_number varchar(14),
  last_name varchar(100),
  first_name varchar(100),
  middle_name varchar(100),
  category_code varchar(10),
  order_date date,
  order_number varchar(20),
  third_pu_original_id integer,
  is_changed integer not null default 0
);
create index third_pu_package on third_pu(package_id);
create table third_pu_payments (
  id integer primary key autoincrement,
  third_pu_id integer not null references third_pu(id),
  third_pu_original_id integer,
  month integer not null,
  min_wage_code varchar(2),
  payment_sum decimal(15,2) default 0,
  aid_sum decimal(15,2) default 0,
  ins_accrued_contrib_worker decimal(15,2) default 0,
  ins_accrued_contrib_pension decimal(15,2) default 0,
  ins_accrued_contrib_social decimal(15,2) default 0,
  ins_paid_contrib_worker decimal(15,2) default 0,
  ins_paid_contrib_payer decimal(15,2) default 0,
  ins_pay_percent_worker integer default 0,
  ins_pay_percent_pension integer default 0,
  ins_pay_percent_social integer default 0,
  note varchar(100) default 'исходная'
);
create table third_pu_experience (
  id integer primary key autoincrement,
  third_pu_id integer not null references third_pu(id),
  third_pu_original_id integer,
  start_date varchar(10),
  end_date varchar(10),
  activity_code varchar(10),
  extra_flag integer default 0
);
)SQL";

const char* const ChildIndexesSql = R"SQL(
create index third_pu_payments_person on third_pu_payments(third_pu_id, month);
create index third_pu_experience_person on third_pu_experience(third_pu_id);
)SQL";

const char* const DemoDataSql = R"SQL(
insert into organization (id, name, unp_tax, unp_fond) values
  (1, 'ООО "Ромашка"', '190000001', '100000001'),
  (2, 'ЧУП "Василёк"', '190000002', null),
  (3, 'ИП Лютик', null, ''),
  (4, 'ОАО "Без пачек"', '190000004', '100000004');
insert into package (id, organization_id, package_type, status, type, year, quarter, alias) values
  (1, 1, 'THIRD_PU', 'DRAFT', 'ИСХД', 2019, 4, 'Годовая'),
  (2, 1, 'THIRD_PU', 'DRAFT', 'ИСХД', 2019, 4, 'Пустая'),
  (3, 1, 'THIRD_PU', 'SENT', 'ИСХД', 2018, 4, 'Отправленная'),
  (4, 1, 'FIRST_PU', 'DRAFT', 'ИСХД', 2019, 4, 'ПУ-1'),
  (5, 2, 'THIRD_PU', 'DRAFT', 'ИСХД', 2019, 4, 'Василёк'),
  (6, 3, 'THIRD_PU', 'DRAFT', 'ИСХД', 2019, 4, 'Лютик'),
  (7, 4, 'THIRD_PU', 'SENT', 'ИСХД', 2019, 4, 'Отправленная');
insert into third_pu (id, package_id, insurance_number, last_name, first_name, middle_name,
                      category_code, order_date, order_number, third_pu_original_id) values
  (1, 1, '3120379A001PB0', 'Иванов', 'Иван', 'Иванович', '01', '2019-01-10', '12-к', 1),
  (2, 1, '4050681B002PB7', 'Петрова', 'Мария', '', '01', null, null, 2),
  (3, 1, '5111290C003PB8', 'Сидоров', 'Пётр', 'Павлович', '02', null, null, 3),
  (4, 5, '6010185D004PB2', 'Козлов', 'Андрей', 'Сергеевич', '01', null, null, 4),
  (5, 6, '7020286E005PB6', 'Лебедева', 'Ольга', 'Петровна', '01', null, null, 5),
  (6, 3, '3120379A001PB0', 'Иванов', 'Иван', 'Иванович', '01', null, null, 6);
with recursive months(m) as (select 1 union all select m + 1 from months where m < 12)
insert into third_pu_payments (third_pu_id, third_pu_original_id, month, min_wage_code,
                               payment_sum, aid_sum, ins_accrued_contrib_worker,
                               ins_accrued_contrib_pension, ins_accrued_contrib_social,
                               ins_paid_contrib_worker, ins_paid_contrib_payer,
                               ins_pay_percent_worker, ins_pay_percent_pension,
                               ins_pay_percent_social)
  select p.id, p.id, m, '01', 100 * p.id + m, 0, p.id + m / 100.0, 28, 6, 1, 34, 1, 28, 6
  from third_pu p, months;
insert into third_pu_experience (third_pu_id, third_pu_original_id, start_date, end_date,
                                 activity_code) values
  (1, 1, '01.01.2019', '31.03.2019', 'ОБЩ'),
  (1, 1, '01.04.2019', '31.12.2019', 'ОБЩ'),
  (2, 2, '01.01.2019', '31.12.2019', 'ОБЩ');
)SQL";

namespace {
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path)
    {
        if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
            throw std::runtime_error("cannot open fixture database");
        sqlite3_busy_timeout(db, 0);
    }
    ~Db() { sqlite3_close(db); }
    void exec(const QString& sql)
    {
        char* error = nullptr;
        if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "sqlite error";
            sqlite3_free(error);
            throw std::runtime_error(message);
        }
    }
};
} // namespace

void createDatabase(const QString& path, bool withData, Schema schema)
{
    QFile::remove(path);
    Db db(path);
    db.exec(QString::fromUtf8(SchemaSql));
    if (schema == Schema::Indexed)
        db.exec(QString::fromUtf8(ChildIndexesSql));
    if (withData)
        db.exec(QString::fromUtf8(DemoDataSql));
}

void runSql(const QString& path, const QString& sql)
{
    Db(path).exec(sql);
}

QStringList queryRows(const QString& path, const QString& sql)
{
    Db db(path);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.db));
    QStringList rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList cells;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            cells.append(text ? QString::fromUtf8(text) : QStringLiteral("NULL"));
        }
        rows.append(cells.join(u'|'));
    }
    const std::string error = rc == SQLITE_DONE ? "" : sqlite3_errmsg(db.db);
    sqlite3_finalize(stmt);
    if (!error.empty())
        throw std::runtime_error(error);
    return rows;
}

QStringList allRows(const QString& path)
{
    QStringList rows;
    for (const char* table :
         {"organization", "package", "third_pu", "third_pu_payments", "third_pu_experience"})
        rows += queryRows(path,
                          QStringLiteral("select * from %1 order by id").arg(QLatin1String(table)));
    return rows;
}

QString queryText(const QString& path, const QString& sql)
{
    const QStringList rows = queryRows(path, sql);
    return rows.isEmpty() || rows.first() == u"NULL" ? QString() : rows.first();
}

// Qt without ICU, as on Windows, converts only Unicode and the system's own code page; there the
// system converts Windows-1251 whatever its own code page is.
QByteArray cp1251(const QString& text)
{
#ifdef _WIN32
    const auto* wide = reinterpret_cast<LPCWCH>(text.utf16());
    const int size = WideCharToMultiByte(1251, 0, wide, int(text.size()), nullptr, 0, nullptr,
                                         nullptr);
    QByteArray bytes(size, Qt::Uninitialized);
    WideCharToMultiByte(1251, 0, wide, int(text.size()), bytes.data(), size, nullptr, nullptr);
    return bytes;
#else
    QStringEncoder encoder("windows-1251");
    return encoder.encode(text);
#endif
}

QString fromCp1251(const QByteArray& bytes)
{
#ifdef _WIN32
    const int size = MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(size, Qt::Uninitialized);
    MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<LPWSTR>(text.data()), size);
    return text;
#else
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
#endif
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write fixture file");
}

QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writePack(const QString& path, const QStringList& lines, const QByteArray& lineEnd)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += cp1251(line) + lineEnd;
    writeBytes(path, bytes);
}

namespace {
// The personal number of the large fixture's person number, as its database spells it.
QString personNumber(int number)
{
    return QStringLiteral("%1A%2PB1")
        .arg(number, 7, 10, QChar(u'0'))
        .arg(number % 1000, 3, 10, QChar(u'0'));
}
} // namespace

void createLargeDatabase(const QString& path, int persons, Schema schema)
{
    createDatabase(path, false, schema);
    runSql(path,
           QStringLiteral(R"SQL(
        begin;
        insert into organization (id, name, unp_tax, unp_fond) values (1, 'Бенч', '190000001', '');
        insert into package (id, organization_id, package_type, status) values (1, 1, 'THIRD_PU', 'DRAFT');
        with recursive n(i) as (select 1 union all select i + 1 from n where i < %1)
        insert into third_pu (id, package_id, insurance_number, last_name, first_name, middle_name,
                              category_code, third_pu_original_id)
          select i, 1, printf('%07dA%03dPB1', i, i % 1000), 'Фамилия' || i, 'Имя', 'Отчество', '01', i
          from n;
        with recursive m(k) as (select 1 union all select k + 1 from m where k < 12)
        insert into third_pu_payments (third_pu_id, third_pu_original_id, month, payment_sum)
          select p.id, p.id, k, 100 from third_pu p, m;
        insert into third_pu_experience (third_pu_id, third_pu_original_id, start_date, end_date,
                                         activity_code)
          select id, id, '01.01.2018', '31.12.2018', 'ОБЩ' from third_pu
          union all select id, id, '01.01.2017', '31.12.2017', 'ОБЩ' from third_pu;
        commit;
    )SQL")
               .arg(persons));
}

void writeLargePack(const QString& path, int persons, int firstNumber,
                    const std::function<QString(int number)>& personalNumber)
{
    QStringList lines = {QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="),
                         QStringLiteral("ПЛАТЛ=190000001=Бенч=")};
    for (int i = 1; i <= persons; ++i) {
        const int number = firstNumber + i - 1;
        lines << QStringLiteral("<ПУ-3=И=%1=%2=Фамилия%3=Имя=Отчество=01=")
                     .arg(i)
                     .arg(personalNumber ? personalNumber(number) : personNumber(number))
                     .arg(number);
        for (int m = 1; m <= 12; ++m)
            lines << QStringLiteral("НЧСЛ=%1=1500,%2=0=15,00=420,00=90,00=15,00=510,00=====1=")
                         .arg(m)
                         .arg(i % 100, 2, 10, QChar(u'0'));
        lines << QStringLiteral("СТАЖ=01.01.2019=30.06.2019==ОБЩ=")
              << QStringLiteral("СТАЖ=01.07.2019=31.12.2019==ОБЩ=");
    }
    writePack(path, lines);
}

QStringList demoPackLines()
{
    QStringList lines = {
        QStringLiteral("ЗГЛВ=1.01=ПУ-3=2019=="),
        QStringLiteral("ПЛАТЛ=190000001=ООО \"Ромашка\"="),
        // Ivanov: found by his number and category code.
        QStringLiteral("<ПУ-3=И=1=3120379A001PB0=Иванов=Иван=Иванович=01="),
    };
    for (int m = 1; m <= 12; ++m)
        lines << QStringLiteral("НЧСЛ=%1=1500,%2=0=15,00=420,00=90,00=15,00=510,00=====1=")
                     .arg(m)
                     .arg(m, 2, 10, QChar(u'0'));
    lines << QStringLiteral("СТАЖ=01.01.2019=31.12.2019==ОБЩ=");
    // Petrova: her number written with Cyrillic look-alikes, found after the Latin retry.
    lines << QStringLiteral("<ПУ-3=И=2=4050681В002РВ7=Петрова=Мария==01=");
    lines << QStringLiteral("НЧСЛ=12=2100,50=0=21,01=588,14=126,03=21,01=714,17=====01=");
    // A record not marked as outgoing: skipped with its lines.
    lines << QStringLiteral("<ПУ-3=К=3=5111290C003PB8=Сидоров=Пётр=Павлович=02=");
    lines << QStringLiteral("НЧСЛ=1=999=0=0=0=0=0=0=====1=");
    // A new person: not in the pack by number nor by name.
    lines << QStringLiteral("<ПУ-3=И=4=8030387F006PB5=Новиков=Олег=Игоревич=01=");
    for (int m = 1; m <= 3; ++m)
        lines << QStringLiteral("НЧСЛ=%1=1200,00=0=12,00=336,00=72,00=12,00=408,00=====1=").arg(m);
    lines << QStringLiteral("СТАЖ=01.01.2019=31.03.2019==ОБЩ=");
    return lines;
}

} // namespace Fixtures
