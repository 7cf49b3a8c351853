#include "db/Database.h"

#include "db/Schema.h"

using namespace Schema;

Database::Database()
    : organizations(connection, QStringLiteral("select * from %1").arg(Organization::Table))
    , packages(connection,
               QStringLiteral("select %1 from %2 where %3 = 'THIRD_PU' and %4 = 'DRAFT'"
                              " and %5 = ?")
                   .arg(listed({Package::Id, Package::Type, Package::Year, Package::Quarter,
                                Package::Alias}),
                        Package::Table, Package::PackageType, Package::Status,
                        Package::OrganizationId))
    , persons(connection,
              QStringLiteral("select * from %1 where %2 = ?").arg(Person::Table, Person::PackageId))
{
    organizations.afterScroll = [this] { loadPackages(); };
    packages.afterScroll = [this] { loadPersons(); };
}

void Database::loadPackages()
{
    packages.close();
    // The persons belong to the pack that is current now: never leave another pack's persons
    // in the list, since the merge writes into them.
    persons.close();
    packages.setParams({organizations.value(Organization::Id)});
    packages.open();
}

void Database::loadPersons()
{
    persons.close();
    persons.setParams({packages.value(Package::Id)});
    persons.open();
}

QString Database::packageTitle(const QString& alias, const QString& year, const QString& quarter)
{
    QString name = alias;
    if (!year.isEmpty())
        name += QStringLiteral(", %1 год").arg(year);
    if (!quarter.isEmpty() && quarter != QStringLiteral("0"))
        name += QStringLiteral(", %1 квартал").arg(quarter);
    return name;
}

QString Database::organizationTitle() const
{
    return organizations.rowCount() > 0 ? organizations.value(Organization::Title).toString()
                                        : QString();
}

QString Database::packageTitle() const
{
    if (packages.rowCount() == 0)
        return {};
    return packageTitle(packages.value(Package::Alias).toString(),
                        packages.value(Package::Year).toString(),
                        packages.value(Package::Quarter).toString());
}
