#pragma once

#include <atomic>

// A SQLite VFS for tests that wraps the default one and fails writes or
// syncs on demand, as a full or failing disk would. Registered once, by
// name; engines open a file through it with that name. Everything else goes
// to the default VFS unchanged.
class VfsFalha {
public:
    enum class Modo { Nenhuma, EscritaDiscoCheio, EscritaErroES, Sincronizacao };

    // Registers the VFS (once per process) and returns its name.
    static const char *registra();
    // From now on, every write (or every sync) of every file opened through
    // the VFS fails as the mode says; Nenhuma lets them through again.
    static void falhar(Modo modo);
    // Writes and syncs refused since the start.
    static int recusas();
    // Syncs made (not refused) since the start, of every file opened
    // through the VFS: one per durable commit in WAL mode, more for a
    // checkpoint.
    static int sincronizacoes();
};
