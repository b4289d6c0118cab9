#include "OutroEscritor.h"

#include <sqlite3.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child: a plain SQLite connection of its own, serving one order at a
// time until its order pipe closes.
int servir(const char *arquivo, int ordens, int respostas)
{
    sqlite3 *db = nullptr;
    char ordem = 0;
    while (::read(ordens, &ordem, 1) == 1) {
        char resposta = '!';
        if (!db) {
            if (sqlite3_open_v2(arquivo, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                return 1;
            sqlite3_busy_timeout(db, 10000);
        }
        if (ordem == 'L' &&
            sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
            resposta = 'l';
        if (ordem == 'U' && sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK)
            resposta = 'u';
        if (::write(respostas, &resposta, 1) != 1)
            break;
    }
    sqlite3_close(db);
    return 0;
}

} // namespace

OutroEscritor::OutroEscritor(const QString &caminho)
{
    int ordens[2];
    int respostas[2];
    if (::pipe(ordens) != 0)
        return;
    if (::pipe(respostas) != 0) {
        ::close(ordens[0]);
        ::close(ordens[1]);
        return;
    }
    const QByteArray arquivo = caminho.toUtf8();
    m_pid = ::fork();
    if (m_pid == 0) {
        // A child left behind by a crashed test does not outlive it long.
        ::alarm(120);
        ::close(ordens[1]);
        ::close(respostas[0]);
        ::_exit(servir(arquivo.constData(), ordens[0], respostas[1]));
    }
    ::close(ordens[0]);
    ::close(respostas[1]);
    m_ordens = ordens[1];
    m_respostas = respostas[0];
}

OutroEscritor::~OutroEscritor()
{
    if (m_ordens >= 0)
        ::close(m_ordens);
    if (m_respostas >= 0)
        ::close(m_respostas);
    if (m_pid <= 0)
        return;
    for (int i = 0; i < 200; ++i) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid)
            return;
        ::usleep(50000);
    }
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
}

char OutroEscritor::pede(char ordem)
{
    if (m_pid <= 0 || ::write(m_ordens, &ordem, 1) != 1)
        return 0;
    pollfd p{m_respostas, POLLIN, 0};
    char resposta = 0;
    if (::poll(&p, 1, 15000) == 1 && ::read(m_respostas, &resposta, 1) == 1)
        return resposta;
    return 0;
}
