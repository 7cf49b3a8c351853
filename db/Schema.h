#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>

// The outside program's tables, and the columns of them that the tool reads or writes: their
// names are spelled here and nowhere else. A database without one of them is no database of the
// outside program's kind (docs/schema.md).
namespace Schema {

using Name = QLatin1String;

// The payers: organisations.
namespace Organization {
inline constexpr Name Table{"organization"};
inline constexpr Name Id{"id"};
inline constexpr Name Title{"name"};
inline constexpr Name TaxPayerNumber{"unp_tax"};
inline constexpr Name FundPayerNumber{"unp_fond"};
} // namespace Organization

// The packs of an organisation; the draft PU-3 packs are the merge's.
namespace Package {
inline constexpr Name Table{"package"};
inline constexpr Name Id{"id"};
inline constexpr Name OrganizationId{"organization_id"};
inline constexpr Name PackageType{"package_type"};
inline constexpr Name Status{"status"};
inline constexpr Name Type{"type"};
inline constexpr Name Year{"year"};
inline constexpr Name Quarter{"quarter"};
inline constexpr Name Alias{"alias"};
} // namespace Package

// The persons of a pack.
namespace Person {
inline constexpr Name Table{"third_pu"};
inline constexpr Name Id{"id"};
inline constexpr Name PackageId{"package_id"};
inline constexpr Name InsuranceNumber{"insurance_number"};
inline constexpr Name LastName{"last_name"};
inline constexpr Name FirstName{"first_name"};
inline constexpr Name MiddleName{"middle_name"};
inline constexpr Name CategoryCode{"category_code"};
inline constexpr Name OrderDate{"order_date"};
inline constexpr Name OrderNumber{"order_number"};
inline constexpr Name OriginalId{"third_pu_original_id"};
} // namespace Person

// A person's month rows.
namespace Payment {
inline constexpr Name Table{"third_pu_payments"};
inline constexpr Name Id{"id"};
inline constexpr Name PersonId{"third_pu_id"};
inline constexpr Name OriginalId{"third_pu_original_id"};
inline constexpr Name Month{"month"};
inline constexpr Name MinWageCode{"min_wage_code"};
// The amounts that a month line writes, in the order of its fields.
inline constexpr std::array Amounts{
    Name("payment_sum"),
    Name("aid_sum"),
    Name("ins_accrued_contrib_worker"),
    Name("ins_accrued_contrib_pension"),
    Name("ins_accrued_contrib_social"),
    Name("ins_paid_contrib_worker"),
    Name("ins_paid_contrib_payer"),
};
inline constexpr Name PayPercentWorker{"ins_pay_percent_worker"};
inline constexpr Name PayPercentPension{"ins_pay_percent_pension"};
inline constexpr Name PayPercentSocial{"ins_pay_percent_social"};
} // namespace Payment

// A person's periods of experience.
namespace Period {
inline constexpr Name Table{"third_pu_experience"};
inline constexpr Name Id{"id"};
inline constexpr Name PersonId{"third_pu_id"};
inline constexpr Name OriginalId{"third_pu_original_id"};
inline constexpr Name StartDate{"start_date"};
inline constexpr Name EndDate{"end_date"};
inline constexpr Name ActivityCode{"activity_code"};
} // namespace Period

// Names joined by ", ", as a statement lists them.
inline QString listed(std::initializer_list<Name> names)
{
    QStringList parts;
    for (const Name name : names)
        parts << name;
    return parts.join(QLatin1String(", "));
}

// Each table with every column of it that the tool reads or writes.
struct TableColumns {
    Name table;
    QString columns; // as a statement lists them
};
inline QList<TableColumns> toolColumns()
{
    using namespace Schema;
    QStringList payments{Payment::Id, Payment::PersonId, Payment::OriginalId, Payment::Month,
                         Payment::MinWageCode};
    for (const Name amount : Payment::Amounts)
        payments << amount;
    payments << Payment::PayPercentWorker << Payment::PayPercentPension
             << Payment::PayPercentSocial;
    return {
        {Organization::Table,
         listed({Organization::Id, Organization::Title, Organization::TaxPayerNumber,
                 Organization::FundPayerNumber})},
        {Package::Table,
         listed({Package::Id, Package::OrganizationId, Package::PackageType, Package::Status,
                 Package::Type, Package::Year, Package::Quarter, Package::Alias})},
        {Person::Table,
         listed({Person::Id, Person::PackageId, Person::InsuranceNumber, Person::LastName,
                 Person::FirstName, Person::MiddleName, Person::CategoryCode, Person::OrderDate,
                 Person::OrderNumber, Person::OriginalId})},
        {Payment::Table, payments.join(QLatin1String(", "))},
        {Period::Table,
         listed({Period::Id, Period::PersonId, Period::OriginalId, Period::StartDate,
                 Period::EndDate, Period::ActivityCode})},
    };
}

} // namespace Schema
