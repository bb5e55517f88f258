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

    FaultyDisk()
    {
        real_ = sqlite3_vfs_find(nullptr);
        vfs_ = *real_;
        vfs_.zName = "faulty";
        vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
        vfs_.xOpen = &Open;
        vfs_.pAppData = this;
        methods_ = {};
        sqlite3_vfs_register(&vfs_, 1);
    }
    ~FaultyDisk()
    {
        sqlite3_vfs_unregister(&vfs_);
        sqlite3_vfs_register(real_, 1);
    }
    FaultyDisk(const FaultyDisk&) = delete;
    FaultyDisk& operator=(const FaultyDisk&) = delete;

    // Databases opened from now on are opened read-only; writes fail from
    // now on.
    Fault fault = Fault::None;

private:
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
        FaultyDisk* disk;
    };
    static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* f, int flags, int* outFlags)
    {
        auto* disk = static_cast<FaultyDisk*>(vfs->pAppData);
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        file->disk = disk;
        if (disk->fault == Fault::ReadOnly && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_READWRITE))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = disk->real_->xOpen(disk->real_, name, file->real, flags, outFlags);
        if (rc != SQLITE_OK || !file->real->pMethods) {
            f->pMethods = nullptr;
            return rc;
        }
        disk->Wrap(file->real->pMethods);
        f->pMethods = &disk->methods_;
        return rc;
    }

    // The real file's methods, with writes that can fail.
    void Wrap(const sqlite3_io_methods* real)
    {
        methods_ = *real;
        methods_.xClose = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xClose(r);
        };
        methods_.xRead = [](sqlite3_file* f, void* buf, int n, sqlite3_int64 at) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xRead(r, buf, n, at);
        };
        methods_.xWrite = [](sqlite3_file* f, const void* buf, int n, sqlite3_int64 at) {
            const Fault fault = reinterpret_cast<File*>(f)->disk->fault;
            if (fault == Fault::Full)
                return SQLITE_FULL;
            if (fault == Fault::ReadOnly)
                return SQLITE_READONLY;
            sqlite3_file* r = Real(f);
            return r->pMethods->xWrite(r, buf, n, at);
        };
        methods_.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xTruncate(r, size);
        };
        methods_.xSync = [](sqlite3_file* f, int flags) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xSync(r, flags);
        };
        methods_.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xFileSize(r, size);
        };
        methods_.xLock = [](sqlite3_file* f, int lock) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xLock(r, lock);
        };
        methods_.xUnlock = [](sqlite3_file* f, int lock) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xUnlock(r, lock);
        };
        methods_.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xCheckReservedLock(r, out);
        };
        methods_.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xFileControl(r, op, arg);
        };
        methods_.xSectorSize = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xSectorSize(r);
        };
        methods_.xDeviceCharacteristics = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xDeviceCharacteristics(r);
        };
        if (real->iVersion < 2)
            return;
        methods_.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xShmMap(r, page, size, extend, out);
        };
        methods_.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xShmLock(r, offset, n, flags);
        };
        methods_.xShmBarrier = [](sqlite3_file* f) {
            sqlite3_file* r = Real(f);
            r->pMethods->xShmBarrier(r);
        };
        methods_.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xShmUnmap(r, deleteFlag);
        };
        if (real->iVersion < 3)
            return;
        methods_.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xFetch(r, at, n, out);
        };
        methods_.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
            sqlite3_file* r = Real(f);
            return r->pMethods->xUnfetch(r, at, p);
        };
    }

    sqlite3_vfs* real_;
    sqlite3_vfs vfs_;
    sqlite3_io_methods methods_;
};

} // namespace zor::test
