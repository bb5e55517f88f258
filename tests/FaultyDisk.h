#pragma once
// SQLite's files on a disk that can be made full or read-only at will: a VFS
// over the system's own, made the default while a FaultyDisk lives. A full
// disk refuses every write as the system's VFS does on ENOSPC; a read-only
// one opens a database file for reading only, as the system's VFS does with
// a file it may not write, and refuses writes to the files open before.

#include <sqlite3.h>

namespace zor::test {

class FaultyDisk {
public:
    enum class Fault { None, Full, ReadOnly };

    FaultyDisk() { sqlite3_vfs_register(&Disk().vfs, 1); }
    ~FaultyDisk()
    {
        fault = Fault::None;
        sqlite3_vfs_register(Disk().real, 1);
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Databases opened from now on are opened read-only; writes fail from
    // now on.
    Fault& fault = Disk().fault;

private:
    // One for the process: a file opened through it stays valid, and works
    // as any other, once the FaultyDisk that made it the default is gone.
    struct Shared {
        sqlite3_vfs* real;
        sqlite3_vfs vfs;
        sqlite3_io_methods methods;
        Fault fault = Fault::None;
    };
    static Shared& Disk()
    {
        static Shared disk = [] {
            Shared d {};
            d.real = sqlite3_vfs_find(nullptr);
            d.vfs = *d.real;
            d.vfs.zName = "faulty";
            d.vfs.szOsFile = static_cast<int>(sizeof(File)) + d.real->szOsFile;
            d.vfs.xOpen = &Open;
            return d;
        }();
        return disk;
    }

    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        Shared& disk = Disk();
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        if (disk.fault == Fault::ReadOnly && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = disk.real->xOpen(disk.real, name, file->real, flags, outFlags);
        if (rc != SQLITE_OK || !file->real->pMethods) {
            f->pMethods = nullptr;
            return rc;
        }
        Wrap(file->real->pMethods);
        f->pMethods = &disk.methods;
        return rc;
    }

    // The real file's methods, with writes that can fail.
    static void Wrap(const sqlite3_io_methods* real)
    {
        sqlite3_io_methods& m = Disk().methods;
        m = *real;
        m.xClose = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xClose(r);
        };
        m.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xRead(r, buf, n, at);
        };
        m.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
            const Fault fault = Disk().fault;
            if (fault == Fault::Full)
                return SQLITE_FULL;
            if (fault == Fault::ReadOnly)
                return SQLITE_READONLY;
            sqlite3_file* r = Real(f);
            return r->pMethods->xWrite(r, buf, n, at);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xTruncate(r, size);
        };
        m.xSync = [](sqlite3_file* f, int flags) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xSync(r, flags);
        };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xFileSize(r, size);
        };
        m.xLock = [](sqlite3_file* f, int lock) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xLock(r, lock);
        };
        m.xUnlock = [](sqlite3_file* f, int lock) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xUnlock(r, lock);
        };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xCheckReservedLock(r, out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xFileControl(r, op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xSectorSize(r);
        };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xDeviceCharacteristics(r);
        };
        if (real->iVersion < 2)
            return;
        m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xShmMap(r, page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xShmLock(r, offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            r->pMethods->xShmBarrier(r);
        };
        m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xShmUnmap(r, deleteFlag);
        };
        if (real->iVersion < 3)
            return;
        m.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xFetch(r, at, n, out);
        };
        m.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xUnfetch(r, at, p);
        };
    }
};

} // namespace zor::test
