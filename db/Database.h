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
};
