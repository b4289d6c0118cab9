/*
 * Puts a thin layer between SQLite and its default VFS so that writes or syncs can be made to fail
 * on demand. Registration copies the default VFS, replaces its open, and fills a method table
 * whose entries forward to the real file. Open files thus share one table, one failure mode and
 * one pair of counters, all atomic, so a test can switch the mode while another thread uses the
 * database. Registration has to come before any open by name.
 */
#include "VfsFalha.h"

#include <sqlite3.h>

#include <cstring>
#include <mutex>

namespace {

std::atomic<VfsFalha::Modo> g_modo{VfsFalha::Modo::Nenhuma};
std::atomic<int> g_recusas{0};
std::atomic<int> g_sincronizacoes{0};
sqlite3_vfs *g_base = nullptr;
// Static because SQLite keeps the pointer after registration.
sqlite3_vfs g_vfs;
sqlite3_io_methods g_metodos;

// The file as SQLite sees it: our header, then the default VFS's file.
struct Arquivo {
    // Must stay first: SQLite's pointer to this member is cast back to Arquivo.
    sqlite3_file base;
    sqlite3_file *real;
};

sqlite3_file *real(sqlite3_file *f)
{
    return reinterpret_cast<Arquivo *>(f)->real;
}

int xClose(sqlite3_file *f)
{
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file *f, void *buf, int n, sqlite3_int64 off)
{
    return real(f)->pMethods->xRead(real(f), buf, n, off);
}
// A refused write never reaches the real file. The default branch also covers Sincronizacao, which
// lets writes through.
int xWrite(sqlite3_file *f, const void *buf, int n, sqlite3_int64 off)
{
    switch (g_modo.load()) {
    case VfsFalha::Modo::EscritaDiscoCheio:
        ++g_recusas;
        return SQLITE_FULL;
    case VfsFalha::Modo::EscritaErroES:
        ++g_recusas;
        return SQLITE_IOERR_WRITE;
    default:
        return real(f)->pMethods->xWrite(real(f), buf, n, off);
    }
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size)
{
    return real(f)->pMethods->xTruncate(real(f), size);
}
int xSync(sqlite3_file *f, int flags)
{
    if (g_modo.load() == VfsFalha::Modo::Sincronizacao) {
        ++g_recusas;
        return SQLITE_IOERR_FSYNC;
    }
    // Counted before the real call, so a sync that the default VFS itself fails is included.
    ++g_sincronizacoes;
    return real(f)->pMethods->xSync(real(f), flags);
}
int xFileSize(sqlite3_file *f, sqlite3_int64 *size)
{
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xLock(real(f), lock);
}
int xUnlock(sqlite3_file *f, int lock)
{
    return real(f)->pMethods->xUnlock(real(f), lock);
}
int xCheckReservedLock(sqlite3_file *f, int *out)
{
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file *f, int op, void *arg)
{
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file *f)
{
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file *f)
{
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file *f, int pg, int size, int extend, void volatile **p)
{
    return real(f)->pMethods->xShmMap(real(f), pg, size, extend, p);
}
int xShmLock(sqlite3_file *f, int offset, int n, int flags)
{
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file *f)
{
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file *f, int deleteFlag)
{
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file *f, sqlite3_int64 off, int n, void **p)
{
    return real(f)->pMethods->xFetch(real(f), off, n, p);
}
int xUnfetch(sqlite3_file *f, sqlite3_int64 off, void *p)
{
    return real(f)->pMethods->xUnfetch(real(f), off, p);
}

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *arquivo = reinterpret_cast<Arquivo *>(f);
    // The real file starts right after the header, in the same block SQLite allocated from
    // szOsFile.
    arquivo->real = reinterpret_cast<sqlite3_file *>(arquivo + 1);
    const int rc = g_base->xOpen(g_base, name, arquivo->real, flags, outFlags);
    // SQLite calls xClose only on a file whose methods are set.
    arquivo->base.pMethods = arquivo->real->pMethods ? &g_metodos : nullptr;
    return rc;
}

} // namespace

const char *VfsFalha::registra()
{
    static std::once_flag uma;
    // Concurrent callers wait here until the first has finished, so the name returned below is
    // set.
    std::call_once(uma, [] {
        g_base = sqlite3_vfs_find(nullptr);
        g_vfs = *g_base;
        g_vfs.pNext = nullptr;
        g_vfs.zName = "falha";
        // Room for both parts: with a 16-byte header and a 120-byte base file, SQLite allocates
        // 136. Less would let the base VFS write past the block.
        g_vfs.szOsFile = static_cast<int>(sizeof(Arquivo)) + g_base->szOsFile;
        g_vfs.xOpen = xOpen;
        std::memset(&g_metodos, 0, sizeof g_metodos);
        // Version 3 announces the shared-memory methods, which WAL needs, and xFetch/xUnfetch.
        g_metodos.iVersion = 3;
        g_metodos.xClose = xClose;
        g_metodos.xRead = xRead;
        g_metodos.xWrite = xWrite;
        g_metodos.xTruncate = xTruncate;
        g_metodos.xSync = xSync;
        g_metodos.xFileSize = xFileSize;
        g_metodos.xLock = xLock;
        g_metodos.xUnlock = xUnlock;
        g_metodos.xCheckReservedLock = xCheckReservedLock;
        g_metodos.xFileControl = xFileControl;
        g_metodos.xSectorSize = xSectorSize;
        g_metodos.xDeviceCharacteristics = xDeviceCharacteristics;
        g_metodos.xShmMap = xShmMap;
        g_metodos.xShmLock = xShmLock;
        g_metodos.xShmBarrier = xShmBarrier;
        g_metodos.xShmUnmap = xShmUnmap;
        g_metodos.xFetch = xFetch;
        g_metodos.xUnfetch = xUnfetch;
        // Zero keeps the default VFS as default, so only connections naming this one can be made
        // to fail.
        sqlite3_vfs_register(&g_vfs, 0);
    });
    return g_vfs.zName;
}

void VfsFalha::falhar(Modo modo)
{
    g_modo = modo;
}

// Never reset, so compare readings: 3 before and 5 after means 2 refusals.
int VfsFalha::recusas()
{
    return g_recusas.load();
}

int VfsFalha::sincronizacoes()
{
    return g_sincronizacoes.load();
}
