#pragma once

#include <QHash>
#include <QString>

// The database engine's file system, watched: while one of these lives, every file the engine
// opens goes through it, and the syncs that the engine asks of each file are counted by the
// file's name. A test tells by it whether what the program reports as written is on the disk.
class SyncWatch
{
public:
    SyncWatch();
    ~SyncWatch();
    SyncWatch(const SyncWatch&) = delete;
    SyncWatch& operator=(const SyncWatch&) = delete;

    // The syncs of the file named so (as the engine opened it: a full path), since the watch
    // began or was last cleared.
    int syncsOf(const QString& path) const;
    void clear();
};
