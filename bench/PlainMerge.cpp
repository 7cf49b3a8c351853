/*
 * Merges a pack file into package 1 of an SQLite database in one transaction and returns the
 * seconds taken. Maps loaded from the existing rows let each pack line find its person, month row
 * or periods without a query, and the inserts and deletes that follow keep those maps in step. The
 * pack is walked once: a person line sets the current person, to whom the month and period lines
 * after it belong. A statement that fails ends the process.
 */
#include "bench/PlainMerge.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Shared by the helpers below and set by run() for the length of one merge, so two merges must not
// overlap.
sqlite3* db = nullptr;

// Exits without a commit, so SQLite rolls an open transaction back from its journal when the
// database is next opened.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "plain merge: %s: %s\n", what, db ? sqlite3_errmsg(db) : "");
    std::exit(70);
}

void exec(const char* sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(sql);
}

sqlite3_stmt* prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    // The persistent flag tells SQLite that the statement will be kept and reused many times.
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr)
        != SQLITE_OK)
        fail(sql);
    return statement;
}

// For statements that return no rows. The reset is needed because SQLite refuses new bindings on a
// statement that has been stepped; old bindings survive it, so callers bind every parameter again.
void done(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE)
        fail(sqlite3_sql(statement));
    sqlite3_reset(statement);
}

void bindText(sqlite3_stmt* statement, int index, std::string_view text)
{
    // The length is passed because a view has no terminating zero, and SQLite takes its own copy,
    // so the text may go away afterwards.
    sqlite3_bind_text(statement, index, text.data(), int(text.size()), SQLITE_TRANSIENT);
}

// The fields of a line, numbered from 1 as the pack's description numbers them.
struct Fields {
    explicit Fields(std::string_view line)
    {
        // Empty fields count: "СТАЖ=a=b==ОБЩ=" gives six parts, the fourth and the last empty, so
        // ОБЩ is number 5. The parts are views into the line, whose text must outlive them.
        for (size_t start = 0;;) {
            const size_t end = line.find('=', start);
            parts.push_back(line.substr(start, end - start));
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    // A field past the end of the line reads as empty text; n must be at least 1.
    std::string_view operator[](size_t n) const { return n <= parts.size() ? parts[n - 1] : ""; }
    std::vector<std::string_view> parts;
};

// Turns the decimal comma into a point, "420,50" into 420.5; text without a leading number gives
// 0.
double amount(std::string_view text)
{
    std::string number(text);
    if (const size_t comma = number.find(','); comma != std::string::npos)
        number[comma] = '.';
    return std::strtod(number.c_str(), nullptr);
}

} // namespace

double PlainMerge::run(const QString& database, const QString& pack, int monthsToKeep,
                       bool addExperience, NewMonths newMonths)
{
    QElapsedTimer timer;
    timer.start();
    if (sqlite3_open_v2(database.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        fail("open");
    // These run before "begin" because SQLite does not change foreign key enforcement inside a
    // transaction.
    for (const char* setting :
         {"pragma cache_size = 10000", "pragma locking_mode = exclusive",
          "pragma journal_mode = delete", "pragma foreign_keys = on", "pragma synchronous = full"})
        exec(setting);

    QFile file(pack);
    if (!file.open(QIODevice::ReadOnly))
        fail("pack file");
    QStringDecoder decoder("windows-1251");
    // UTF-8 serves both the comparisons with the key words below and the text bound to SQLite. The
    // array must live until the last line is handled, since every field is a view into it.
    const QByteArray utf8 = QString(decoder.decode(file.readAll())).toUtf8();
    const std::string_view text(utf8.constData(), size_t(utf8.size()));

    // The key is insurance number, '|', category code, the same pair that fields 4 and 8 of a
    // person line give.
    std::unordered_map<std::string, sqlite3_int64> persons;
    // Months stay below 16, so keys of different persons cannot meet: person 5, month 12 gives 92,
    // and person 6, month 1 gives 97.
    std::unordered_map<sqlite3_int64, sqlite3_int64> payments;     // person * 16 + month -> row
    std::unordered_multimap<sqlite3_int64, sqlite3_int64> periods; // person -> row
    sqlite3_stmt* read = prepare("select insurance_number, category_code, id from third_pu"
                                 " where package_id = 1");
    while (sqlite3_step(read) == SQLITE_ROW)
        persons[std::string(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))) + '|'
                + reinterpret_cast<const char*>(sqlite3_column_text(read, 1))]
            = sqlite3_column_int64(read, 2);
    sqlite3_finalize(read);
    read = prepare("select p.rowid, p.third_pu_id, p.month from third_pu_payments p"
                   " where p.third_pu_id in (select id from third_pu where package_id = 1)");
    while (sqlite3_step(read) == SQLITE_ROW)
        payments[sqlite3_column_int64(read, 1) * 16 + sqlite3_column_int64(read, 2)]
            = sqlite3_column_int64(read, 0);
    sqlite3_finalize(read);
    read = prepare("select e.rowid, e.third_pu_id from third_pu_experience e"
                   " where e.third_pu_id in (select id from third_pu where package_id = 1)");
    while (sqlite3_step(read) == SQLITE_ROW)
        periods.emplace(sqlite3_column_int64(read, 1), sqlite3_column_int64(read, 0));
    sqlite3_finalize(read);

    sqlite3_stmt* addPerson = prepare(
        "insert into third_pu (package_id, insurance_number, last_name, first_name, middle_name,"
        " category_code) values (1, ?, ?, ?, ?, ?)");
    sqlite3_stmt* personId = prepare("select id from third_pu where rowid = ?");
    sqlite3_stmt* setOriginal = prepare(
        "update third_pu set third_pu_original_id = ? where id = ?");
    sqlite3_stmt* addMonth = prepare("insert into third_pu_payments (month, third_pu_id,"
                                     " third_pu_original_id) values (?, ?, ?)");
    sqlite3_stmt* updateMonth = prepare(
        "update third_pu_payments set min_wage_code = ?, payment_sum = ?, aid_sum = ?,"
        " ins_accrued_contrib_worker = ?, ins_accrued_contrib_pension = ?,"
        " ins_accrued_contrib_social = ?, ins_paid_contrib_worker = ?,"
        " ins_paid_contrib_payer = ?, ins_pay_percent_worker = ?, ins_pay_percent_pension = ?,"
        " ins_pay_percent_social = ?, third_pu_id = ?, third_pu_original_id = ? where rowid = ?");
    sqlite3_stmt* addFullMonth = prepare(
        "insert into third_pu_payments (month, min_wage_code, payment_sum, aid_sum,"
        " ins_accrued_contrib_worker, ins_accrued_contrib_pension, ins_accrued_contrib_social,"
        " ins_paid_contrib_worker, ins_paid_contrib_payer, ins_pay_percent_worker,"
        " ins_pay_percent_pension, ins_pay_percent_social, third_pu_id, third_pu_original_id)"
        " values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* removePeriod = prepare("delete from third_pu_experience where rowid = ?");
    sqlite3_stmt* addPeriod = prepare(
        "insert into third_pu_experience (start_date, end_date, activity_code, third_pu_id,"
        " third_pu_original_id) values (?, ?, ?, ?, ?)");

    // With AddWithValues: the month lines of the new person whose record is being read.
    struct MonthValues {
        // Stays false for a month without a line in the pack, which then gets an empty row.
        bool given = false;
        std::string minWage;
        double amounts[7] = {};
    };
    // Thirteen places let the month number be the index; place 0 is not written out.
    MonthValues months[13];
    bool monthsPending = false;
    // Writes all twelve rows of a new person, records their row ids and clears the buffer for the
    // next new person.
    const auto writeMonths = [&](sqlite3_int64 owner) {
        for (int month = 1; month <= 12; ++month) {
            const MonthValues& m = months[month];
            if (m.given) {
                sqlite3_bind_int64(addFullMonth, 1, month);
                bindText(addFullMonth, 2, m.minWage);
                for (int v = 0; v < 7; ++v)
                    sqlite3_bind_double(addFullMonth, 3 + v, m.amounts[v]);
                // Parameters 3 to 9 hold the seven amounts; 10 to 12 take the three percentages
                // and 13 and 14 the owner's id.
                int index = 10;
                for (const sqlite3_int64 value :
                     {sqlite3_int64(1), sqlite3_int64(28), sqlite3_int64(6), owner, owner})
                    sqlite3_bind_int64(addFullMonth, index++, value);
                done(addFullMonth);
            } else {
                sqlite3_bind_int64(addMonth, 1, month);
                sqlite3_bind_int64(addMonth, 2, owner);
                sqlite3_bind_int64(addMonth, 3, owner);
                done(addMonth);
            }
            payments[owner * 16 + month] = sqlite3_last_insert_rowid(db);
            months[month] = MonthValues();
        }
        monthsPending = false;
    };

    exec("begin");
    sqlite3_int64 person = 0;
    bool existing = false;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Splitting at '\n' leaves the '\r' of a Windows line end, which would otherwise become
        // part of the last field.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const Fields f(line);
        // A line of another kind ends the buffered record. This must come before the person line
        // is handled, while person still names the owner of the buffered months.
        if (monthsPending && f[1] != "НЧСЛ" && f[1] != "СТАЖ")
            writeMonths(person);
        if (f[1] == "<ПУ-3") {
            const auto found = persons.find(std::string(f[4]) + '|' + std::string(f[8]));
            existing = found != persons.end();
            if (existing) {
                person = found->second;
            } else {
                // Fields 4 to 8 go to parameters 1 to 5, in the column order of the insert.
                for (int n = 4; n <= 8; ++n)
                    bindText(addPerson, n - 3, f[size_t(n)]);
                done(addPerson);
                // The row's id is read back because the original id and all child rows refer to
                // it.
                sqlite3_bind_int64(personId, 1, sqlite3_last_insert_rowid(db));
                if (sqlite3_step(personId) != SQLITE_ROW)
                    fail("new person");
                person = sqlite3_column_int64(personId, 0);
                sqlite3_reset(personId);
                sqlite3_bind_int64(setOriginal, 1, person);
                sqlite3_bind_int64(setOriginal, 2, person);
                done(setOriginal);
                if (newMonths == NewMonths::AddWithValues) {
                    monthsPending = true;
                } else {
                    // Empty rows come first, so that the person's month lines can be handled as
                    // updates, just as for an existing person.
                    for (int month = 1; month <= 12; ++month) {
                        sqlite3_bind_int64(addMonth, 1, month);
                        sqlite3_bind_int64(addMonth, 2, person);
                        sqlite3_bind_int64(addMonth, 3, person);
                        done(addMonth);
                        payments[person * 16 + month] = sqlite3_last_insert_rowid(db);
                    }
                }
                // If the same person comes again later in the pack, it is found here and treated
                // as existing, so monthsToKeep then applies to it.
                persons.emplace(std::string(f[4]) + '|' + std::string(f[8]), person);
            }
            // In replace mode the old periods go before the person's new ones are read. Erasing
            // them from the map keeps deleted row ids from being used again.
            if (!addExperience) {
                const auto rows = periods.equal_range(person);
                for (auto row = rows.first; row != rows.second; ++row) {
                    sqlite3_bind_int64(removePeriod, 1, row->second);
                    done(removePeriod);
                }
                periods.erase(person);
            }
        } else if (f[1] == "НЧСЛ") {
            const int month = std::atoi(std::string(f[2]).c_str());
            // With monthsToKeep 3, an existing person's lines for months 1 to 3 are skipped and
            // month 4 onwards is overwritten; a new person takes them all.
            if (existing && month <= monthsToKeep)
                continue;
            // A one-digit code gets a leading zero, "1" becoming "01"; empty or longer codes stay
            // as they are.
            const std::string minWage = f[14].size() == 1 ? '0' + std::string(f[14])
                                                          : std::string(f[14]);
            if (monthsPending) {
                // A second line for the same month overwrites the first, as a repeated update
                // would.
                MonthValues& m = months[month];
                m.given = true;
                m.minWage = minWage;
                for (int v = 0; v < 7; ++v)
                    m.amounts[v] = amount(f[3 + size_t(v)]);
                continue;
            }
            bindText(updateMonth, 1, minWage);
            for (int v = 0; v < 7; ++v)
                sqlite3_bind_double(updateMonth, 2 + v, amount(f[3 + size_t(v)]));
            int index = 9;
            for (const sqlite3_int64 value :
                 {sqlite3_int64(1), sqlite3_int64(28), sqlite3_int64(6), person, person})
                sqlite3_bind_int64(updateMonth, index++, value);
            // The month's row must already be in the map: at() throws for an unknown key instead
            // of adding one.
            sqlite3_bind_int64(updateMonth, 14, payments.at(person * 16 + month));
            done(updateMonth);
        } else if (f[1] == "СТАЖ") {
            bindText(addPeriod, 1, f[2]);
            bindText(addPeriod, 2, f[3]);
            bindText(addPeriod, 3, f[5]);
            sqlite3_bind_int64(addPeriod, 4, person);
            sqlite3_bind_int64(addPeriod, 5, person);
            done(addPeriod);
            // Recorded so that a later record of the same person in replace mode removes this
            // period too.
            periods.emplace(person, sqlite3_last_insert_rowid(db));
        }
    }
    // The last person of the file has no following line to trigger the write, so it happens here,
    // still inside the transaction.
    if (monthsPending)
        writeMonths(person);
    exec("commit");
    // Statements are finalised before the close, because sqlite3_close_v2 keeps the connection,
    // and its exclusive lock, alive while one remains.
    for (sqlite3_stmt* statement : {addPerson, personId, setOriginal, addMonth, addFullMonth,
                                    updateMonth, removePeriod, addPeriod})
        sqlite3_finalize(statement);
    sqlite3_close_v2(db);
    db = nullptr;
    return timer.nsecsElapsed() / 1e9;
}
