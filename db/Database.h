#pragma once

#include "db/Connection.h"
#include "db/DbList.h"

// The connection and its three lists, with the browse chain: a new current organisation
// reloads its draft PU-3 packs, a new current pack reloads its persons.
class Database
{
public:
    Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    Connection connection;
    DbList organizations;
    DbList packages;
    DbList persons;

    void loadPackages();
    void loadPersons();

    // A draft pack as the user names it: its alias, its year and quarter where it has them
    // ("Годовая, 2019 год, 4 квартал").
    static QString packageTitle(const QString& alias, const QString& year, const QString& quarter);
    // The current organisation's name and the current pack's title; empty where there is none.
    QString organizationTitle() const;
    QString packageTitle() const;
};
