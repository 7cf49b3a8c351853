/*
 * Fills one Reconciliation by hand, without a database or a pack file, and returns it by value.
 */
#include "support/ReconciliationSample.h"

Reconciliation sample()
{
    Reconciliation r;
    r.replacesExperience = true;
    r.databasePath = QStringLiteral("C:\\Данные\\dpu.db");
    r.organization = QStringLiteral("ООО \"Ромашка\"");
    r.packageName = QStringLiteral("Годовая, 2019 год");
    r.packPath = QStringLiteral("C:\\Данные\\ПУ-3 2019.txt");
    r.madeAt = QDateTime(QDate(2026, 12, 17), QTime(9, 5, 41));
    r.before[0] = {100.0, 0, 1.04, 28, 6, 1, 34};
    r.after[0] = {1500.5, 0, 15.0, 420, 90, 15, 510};
    r.pack[0] = {1500.5, 0, 15.0, 420, 90, 15, 510};
    // As a double this is 0.30000000000000004, not equal to the 0.3 in after, though both round to
    // 0.30.
    r.before[4][0] = 0.1 + 0.2; // a sum of binary fractions
    r.after[4][0] = 0.3;
    // Indexes count from 0, so this is the seventh amount of month 12, below zero and with a
    // fraction.
    r.pack[11][6] = -12.25;
    Reconciliation::Person ivanov{"3120379A001PB0",
                                  "Иванов Иван Иванович",
                                  "01",
                                  HowFound::ByNumber,
                                  {1, 2, 3, 5},
                                  {4},
                                  2,
                                  {}};
    // Added once the totals are set, since it takes month 1 from index 0 of both.
    ivanov.changes << Reconciliation::MonthChange{1, r.before[0], r.after[0]};
    // The created person has no number, and the name holds both quotes and a divider, so its field
    // must be quoted to be read back whole.
    r.persons << ivanov
              << Reconciliation::Person{"",
                                        "ООО \"Ромашка\"; филиал",
                                        "02",
                                        HowFound::Created,
                                        {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                                        {},
                                        0,
                                        {}}
              << Reconciliation::Person{
                     "5111290C003PB8", "Сидоров Пётр", "", HowFound::Skipped, {}, {}, 0, {}};
    r.untouched << Reconciliation::Untouched{"4050681В002РВ7", "Петрова Мария"};
    return r;
}
