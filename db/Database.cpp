#include "db/Database.h"

Database::Database()
    : OrganizationList(FDConnection1, QStringLiteral("select * from organization"))
    , PackageList(FDConnection1,
                  QStringLiteral("select id, type, year, quarter, alias from package"
                                 " where package_type = 'THIRD_PU' and status = 'DRAFT'"
                                 " and organization_id = ?"))
    , PersonList(FDConnection1, QStringLiteral("select * from third_pu where package_id = ?"))
{
    OrganizationList.afterScroll = [this] { LoadPackages(); };
    PackageList.afterScroll = [this] { LoadPersons(); };
}

void Database::LoadPackages()
{
    PackageList.close();
    // The persons belong to the pack that is current now: never leave another pack's persons
    // in the list, since the merge writes into them.
    PersonList.close();
    PackageList.setParams({OrganizationList.value(QStringLiteral("id"))});
    PackageList.open();
}

void Database::LoadPersons()
{
    PersonList.close();
    PersonList.setParams({PackageList.value(QStringLiteral("id"))});
    PersonList.open();
}
