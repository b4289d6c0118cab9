#pragma once

#include <QString>

#include <sys/types.h>

// Another process on a database file that takes and gives back the write
// lock when told, as another program writing to the plant would. Build it
// while this process has no connection open on the file: the child is
// forked then and so shares none of this process's SQLite state for it.
// It ends with the object.
class OutroEscritor {
public:
    explicit OutroEscritor(const QString &caminho);
    ~OutroEscritor();
    OutroEscritor(const OutroEscritor &) = delete;
    OutroEscritor &operator=(const OutroEscritor &) = delete;

    // Takes the write lock (BEGIN EXCLUSIVE); whether it holds it now.
    bool trava() { return pede('L') == 'l'; }
    // Gives it back; whether it did.
    bool libera() { return pede('U') == 'u'; }

private:
    char pede(char ordem);

    pid_t m_pid = -1;
    int m_ordens = -1;
    int m_respostas = -1;
};
