#include "db/Database.h"

Database::Database()
    : organizations(connection, QStringLiteral("select * from organization"))
    , packages(connection,
               QStringLiteral("select id, type, year, quarter, alias from package"
                              " where package_type = 'THIRD_PU' and status = 'DRAFT'"
                              " and organization_id = ?"))
    , persons(connection, QStringLiteral("select * from third_pu where package_id = ?"))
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
    packages.setParams({organizations.value(QStringLiteral("id"))});
    packages.open();
}

void Database::loadPersons()
{
    persons.close();
    persons.setParams({packages.value(QStringLiteral("id"))});
    persons.open();
}
