/*
 * Passes SQLite's file system calls on to the default VFS and counts the sync calls on the way.
 * Opening a file places a small wrapper in front of the real file, picks the counter that fits the
 * open flags and installs a method table of the real file's version. From then on SQLite calls the
 * wrapper's methods, which forward to the real ones. The counters belong to the object and are
 * shared by all files opened through it. Connections that use the VFS must be closed before the
 * object is destroyed, since they keep pointers into it.
 */
#pragma once

// A SQLite VFS over the system's default one that counts the syncs asked of
// its files: those of the write-ahead log (one a durable commit), of the
// database file (a checkpoint) and of any other file. A connection opened
// with its name (sqlite3_open_v2's last argument) uses it; it is registered
// while the object lives and is not the default.

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace piso {

class VfsContaSync {
public:
    // A copy of the counters at one moment, in plain numbers that no longer change. To measure a
    // piece of work, take one before and one after and subtract.
    struct Contagem {
        long wal = 0;
        long banco = 0;
        long outros = 0;
        long total() const { return wal + banco + outros; }
    };

    VfsContaSync() : m_base(sqlite3_vfs_find(nullptr))
    {
        if (!m_base)
            throw std::runtime_error("no default SQLite VFS");
        // Version 1 tells SQLite that the structure ends at xGetLastError, so it does not call the
        // later members, which stay null here.
        m_vfs.iVersion = 1;
        // SQLite allocates this many bytes for each file it opens, so the size must hold the
        // wrapper and the real file behind it. With a wrapper of 24 bytes and a base size of 120
        // it would be 144.
        m_vfs.szOsFile = static_cast<int>(sizeof(Arquivo)) + m_base->szOsFile;
        m_vfs.mxPathname = m_base->mxPathname;
        m_vfs.zName = nome();
        m_vfs.pAppData = this;
        m_vfs.xOpen = abrir;
        // This and the following lambdas capture nothing, so they convert to the C function
        // pointers SQLite expects. They hand the base VFS its own pointer, not v, because it may
        // read its private data through it.
        m_vfs.xDelete = [](sqlite3_vfs *v, const char *n, int s) {
            return base(v)->xDelete(base(v), n, s);
        };
        m_vfs.xAccess = [](sqlite3_vfs *v, const char *n, int f, int *r) {
            return base(v)->xAccess(base(v), n, f, r);
        };
        m_vfs.xFullPathname = [](sqlite3_vfs *v, const char *n, int t, char *s) {
            return base(v)->xFullPathname(base(v), n, t, s);
        };
        m_vfs.xDlOpen = [](sqlite3_vfs *v, const char *n) { return base(v)->xDlOpen(base(v), n); };
        m_vfs.xDlError = [](sqlite3_vfs *v, int n, char *s) { base(v)->xDlError(base(v), n, s); };
        m_vfs.xDlSym = [](sqlite3_vfs *v, void *p, const char *s) {
            return base(v)->xDlSym(base(v), p, s);
        };
        m_vfs.xDlClose = [](sqlite3_vfs *v, void *p) { base(v)->xDlClose(base(v), p); };
        m_vfs.xRandomness = [](sqlite3_vfs *v, int n, char *s) {
            return base(v)->xRandomness(base(v), n, s);
        };
        m_vfs.xSleep = [](sqlite3_vfs *v, int us) { return base(v)->xSleep(base(v), us); };
        m_vfs.xCurrentTime = [](sqlite3_vfs *v, double *t) {
            return base(v)->xCurrentTime(base(v), t);
        };
        m_vfs.xGetLastError = [](sqlite3_vfs *v, int n, char *s) {
            return base(v)->xGetLastError(base(v), n, s);
        };
        // The 0 keeps the system's VFS as the default, so connections opened without this name are
        // not counted.
        if (sqlite3_vfs_register(&m_vfs, 0) != SQLITE_OK)
            throw std::runtime_error("cannot register the counting VFS");
    }
    ~VfsContaSync() { sqlite3_vfs_unregister(&m_vfs); }
    // SQLite holds the address of m_vfs, and pAppData holds that of the object, so a copy would
    // still point at the first one.
    VfsContaSync(const VfsContaSync &) = delete;
    VfsContaSync &operator=(const VfsContaSync &) = delete;

    // The name is fixed, so keep one object alive at a time: SQLite does not define what happens
    // with two different VFSs of one name.
    static const char *nome() { return "conta_sync"; }
    // Each counter is read by itself. While other threads are syncing, the three numbers may
    // belong to slightly different moments.
    Contagem contagem() const { return {m_wal.load(), m_banco.load(), m_outros.load()}; }

private:
    // The wrapper SQLite sees as its file. The sqlite3_file must stay the first member, because
    // SQLite's pointer to it is cast to Arquivo and back.
    struct Arquivo {
        sqlite3_file base;
        sqlite3_file *real;
        std::atomic<long> *contador;
    };

    static sqlite3_vfs *base(sqlite3_vfs *v)
    {
        return static_cast<VfsContaSync *>(v->pAppData)->m_base;
    }
    static sqlite3_file *real(sqlite3_file *f) { return reinterpret_cast<Arquivo *>(f)->real; }

    static int abrir(sqlite3_vfs *v, const char *nomeArquivo, sqlite3_file *f, int flags,
                     int *saida)
    {
        auto *self = static_cast<VfsContaSync *>(v->pAppData);
        auto *a = reinterpret_cast<Arquivo *>(f);
        // The real file starts right after the wrapper, in the extra space asked for through
        // szOsFile.
        a->real = reinterpret_cast<sqlite3_file *>(a + 1);
        // The kind of file is known only at the opening, so the counter is chosen once here. A
        // rollback journal or a temporary file has neither flag and goes to the third counter.
        a->contador = (flags & SQLITE_OPEN_WAL)       ? &self->m_wal
                      : (flags & SQLITE_OPEN_MAIN_DB) ? &self->m_banco
                                                      : &self->m_outros;
        const int rc = self->m_base->xOpen(self->m_base, nomeArquivo, a->real, flags, saida);
        // SQLite calls xClose whenever pMethods is set, even after a failed open. So the wrapper
        // gets methods only if the base set them for the real file, and stays null otherwise.
        a->base.pMethods =
            a->real->pMethods ? &self->metodos(a->real->pMethods->iVersion) : nullptr;
        return rc;
    }

    // Returns the table for one version of the file methods. SQLite reads iVersion to learn which
    // methods it may call, so the wrapper must not promise more than the real file has. Versions 1
    // to 3 use entries 0 to 2; a version 4 would be treated as 3.
    const sqlite3_io_methods &metodos(int versao)
    {
        sqlite3_io_methods &m = m_metodos[std::clamp(versao, 1, 3) - 1];
        m.iVersion = std::clamp(versao, 1, 3);
        m.xClose = [](sqlite3_file *f) {
            sqlite3_file *r = real(f);
            const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
            // A null pMethods marks the wrapper as closed for SQLite.
            f->pMethods = nullptr;
            return rc;
        };
        m.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xRead(real(f), b, n, o);
        };
        m.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            return real(f)->pMethods->xWrite(real(f), b, n, o);
        };
        m.xTruncate = [](sqlite3_file *f, sqlite3_int64 n) {
            return real(f)->pMethods->xTruncate(real(f), n);
        };
        // The count goes up before the call is forwarded, so a sync that fails is counted too.
        m.xSync = [](sqlite3_file *f, int flags) {
            ++*reinterpret_cast<Arquivo *>(f)->contador;
            return real(f)->pMethods->xSync(real(f), flags);
        };
        m.xFileSize = [](sqlite3_file *f, sqlite3_int64 *n) {
            return real(f)->pMethods->xFileSize(real(f), n);
        };
        m.xLock = [](sqlite3_file *f, int n) { return real(f)->pMethods->xLock(real(f), n); };
        m.xUnlock = [](sqlite3_file *f, int n) { return real(f)->pMethods->xUnlock(real(f), n); };
        m.xCheckReservedLock = [](sqlite3_file *f, int *r) {
            return real(f)->pMethods->xCheckReservedLock(real(f), r);
        };
        m.xFileControl = [](sqlite3_file *f, int op, void *a) {
            return real(f)->pMethods->xFileControl(real(f), op, a);
        };
        m.xSectorSize = [](sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); };
        m.xDeviceCharacteristics = [](sqlite3_file *f) {
            return real(f)->pMethods->xDeviceCharacteristics(real(f));
        };
        // The shared memory methods exist from version 2 on, and the write-ahead log normally
        // needs them. In the version 1 table they stay null.
        if (m.iVersion >= 2) {
            m.xShmMap = [](sqlite3_file *f, int i, int n, int e, void volatile **p) {
                return real(f)->pMethods->xShmMap(real(f), i, n, e, p);
            };
            m.xShmLock = [](sqlite3_file *f, int o, int n, int fl) {
                return real(f)->pMethods->xShmLock(real(f), o, n, fl);
            };
            m.xShmBarrier = [](sqlite3_file *f) { real(f)->pMethods->xShmBarrier(real(f)); };
            m.xShmUnmap = [](sqlite3_file *f, int d) {
                return real(f)->pMethods->xShmUnmap(real(f), d);
            };
        }
        // Version 3 adds the reading of pages through a memory map.
        if (m.iVersion >= 3) {
            m.xFetch = [](sqlite3_file *f, sqlite3_int64 o, int n, void **p) {
                return real(f)->pMethods->xFetch(real(f), o, n, p);
            };
            m.xUnfetch = [](sqlite3_file *f, sqlite3_int64 o, void *p) {
                return real(f)->pMethods->xUnfetch(real(f), o, p);
            };
        }
        return m;
    }

    sqlite3_vfs *m_base;
    sqlite3_vfs m_vfs{};
    sqlite3_io_methods m_metodos[3]{};
    // Atomic, because connections in several threads may sync files that share a counter.
    std::atomic<long> m_wal{0};
    std::atomic<long> m_banco{0};
    std::atomic<long> m_outros{0};
};

} // namespace piso
