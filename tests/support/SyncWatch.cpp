#include "support/SyncWatch.h"

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <new>
#include <sqlite3.h>

namespace {

sqlite3_vfs* g_real = nullptr;
sqlite3_vfs g_watch{};
QHash<QString, int> g_syncs;

// An open file: the real one's handle follows this part.
struct WatchedFile {
    sqlite3_file base;
    QString name;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

WatchedFile* watched(sqlite3_file* file)
{
    return reinterpret_cast<WatchedFile*>(file);
}

QString nameOf(const char* name)
{
    return name ? QDir::cleanPath(QFileInfo(QString::fromUtf8(name)).absoluteFilePath())
                : QString();
}

int fileClose(sqlite3_file* f)
{
    WatchedFile* file = watched(f);
    const int rc = file->real()->pMethods ? file->real()->pMethods->xClose(file->real())
                                          : SQLITE_OK;
    file->name.~QString();
    return rc;
}
int fileRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset)
{
    return watched(f)->real()->pMethods->xRead(watched(f)->real(), buffer, amount, offset);
}
int fileWrite(sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset)
{
    return watched(f)->real()->pMethods->xWrite(watched(f)->real(), buffer, amount, offset);
}
int fileTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    return watched(f)->real()->pMethods->xTruncate(watched(f)->real(), size);
}
int fileSync(sqlite3_file* f, int flags)
{
    ++g_syncs[watched(f)->name];
    return watched(f)->real()->pMethods->xSync(watched(f)->real(), flags);
}
int fileSize(sqlite3_file* f, sqlite3_int64* size)
{
    return watched(f)->real()->pMethods->xFileSize(watched(f)->real(), size);
}
int fileLock(sqlite3_file* f, int level)
{
    return watched(f)->real()->pMethods->xLock(watched(f)->real(), level);
}
int fileUnlock(sqlite3_file* f, int level)
{
    return watched(f)->real()->pMethods->xUnlock(watched(f)->real(), level);
}
int fileCheckReservedLock(sqlite3_file* f, int* out)
{
    return watched(f)->real()->pMethods->xCheckReservedLock(watched(f)->real(), out);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return watched(f)->real()->pMethods->xFileControl(watched(f)->real(), op, arg);
}
int fileSectorSize(sqlite3_file* f)
{
    return watched(f)->real()->pMethods->xSectorSize(watched(f)->real());
}
int fileDeviceCharacteristics(sqlite3_file* f)
{
    return watched(f)->real()->pMethods->xDeviceCharacteristics(watched(f)->real());
}
int fileShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out)
{
    return watched(f)->real()->pMethods->xShmMap(watched(f)->real(), page, size, extend, out);
}
int fileShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    return watched(f)->real()->pMethods->xShmLock(watched(f)->real(), offset, n, flags);
}
void fileShmBarrier(sqlite3_file* f)
{
    watched(f)->real()->pMethods->xShmBarrier(watched(f)->real());
}
int fileShmUnmap(sqlite3_file* f, int deleteFlag)
{
    return watched(f)->real()->pMethods->xShmUnmap(watched(f)->real(), deleteFlag);
}

const sqlite3_io_methods g_methods = {2,
                                      fileClose,
                                      fileRead,
                                      fileWrite,
                                      fileTruncate,
                                      fileSync,
                                      fileSize,
                                      fileLock,
                                      fileUnlock,
                                      fileCheckReservedLock,
                                      fileControl,
                                      fileSectorSize,
                                      fileDeviceCharacteristics,
                                      fileShmMap,
                                      fileShmLock,
                                      fileShmBarrier,
                                      fileShmUnmap,
                                      nullptr,
                                      nullptr};

int watchOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags)
{
    WatchedFile* file = watched(f);
    file->base.pMethods = nullptr;
    std::memset(static_cast<void*>(file->real()), 0, size_t(g_real->szOsFile));
    const int rc = g_real->xOpen(g_real, name, file->real(), flags, outFlags);
    new (&file->name) QString(nameOf(name));
    // Closed through these methods even when the real open failed.
    file->base.pMethods = &g_methods;
    return rc;
}

} // namespace

SyncWatch::SyncWatch()
{
    g_real = sqlite3_vfs_find(nullptr);
    g_watch = *g_real;
    g_watch.zName = "pu3-sync-watch";
    g_watch.szOsFile = int(sizeof(WatchedFile)) + g_real->szOsFile;
    g_watch.xOpen = watchOpen;
    g_syncs.clear();
    sqlite3_vfs_register(&g_watch, 1);
}

SyncWatch::~SyncWatch()
{
    sqlite3_vfs_unregister(&g_watch);
    sqlite3_vfs_register(g_real, 1);
}

int SyncWatch::syncsOf(const QString& path) const
{
    return g_syncs.value(nameOf(path.toUtf8().constData()));
}

void SyncWatch::clear()
{
    g_syncs.clear();
}
