// Loaded with LD_PRELOAD into a program that uses the system's SQLite (the
// line's `producao run-line`), it writes to the file named by
// RASTRO_SQLITE_ARQUIVO what that program asked of SQLite, without a change
// to the program: every statement it started (text with its parameters, the
// values bound to them, the text with the values in), the end of each
// statement started at the top level, every commit and every fsync or
// fdatasync of the process, each with the time of the monotonic clock, which
// std::chrono::steady_clock reads too.
//
// A record is a line of tab-separated fields (in texts a backslash escapes
// tab, newline, carriage return and itself):
//   O  ns  connection  file                      a connection opened
//   S  ns  connection  nested  id  sql  n  value...  expanded
//                                                a statement started
//   E  ns  connection  id  rc  ns-taken          a top-level statement ended
//   C  ns  connection                            a commit
//   Y  ns  call  dir|file  path                  fsync or fdatasync
// A statement is nested when it started while another statement of the same
// thread was inside sqlite3_step (a function of the program's running SQL of
// its own), or when it is a trigger's (its text is then the trigger's
// comment). The id pairs a statement's start with its end. Values: n (null), i<integer>,
// f<real, %.17g>, t<text>, b<hex> (blob), z<size> (zero-filled blob).

#include <sqlite3.h>

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One count of nanoseconds lets times be subtracted directly: 5 s and 20 ns give 5000000020. The
// cast comes first so that the product is computed in 64 bits.
int64_t agoraNs()
{
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Finds the next definition of the name after this library in the search order. A plain call would
// reach the function of the same name below and recurse. Without the real function nothing can be
// forwarded, so the process aborts. Callers keep the result in a static, so each looks it up once.
template <typename F> F real(const char *nome)
{
    void *f = ::dlsym(RTLD_NEXT, nome);
    if (!f) {
        std::fprintf(stderr, "rastro: %s not found\n", nome);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

// Appends n bytes of the text to saida, escaping the characters that would break a record into
// wrong fields or lines. A tab becomes a backslash and a t. The length is given, so zero bytes
// inside the text do not end it.
void escapar(std::string &saida, const char *texto, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const char c = texto[i];
        switch (c) {
        case '\\':
            saida += "\\\\";
            break;
        case '\t':
            saida += "\\t";
            break;
        case '\n':
            saida += "\\n";
            break;
        case '\r':
            saida += "\\r";
            break;
        default:
            saida += c;
        }
    }
}

void escapar(std::string &saida, const char *texto)
{
    escapar(saida, texto, std::strlen(texto));
}

// The value bound to one parameter, already in the record's form.
using Valor = std::string;

// What is remembered of a statement between calls. The values stay across runs, as SQLite's own
// bindings do across a reset; the other three fields describe the current run and count only while
// topo is true.
struct EstadoStatement {
    std::vector<Valor> valores;
    bool topo = false;
    int64_t inicio = 0;
    long id = 0;
};

// The end of a top-level statement: when it started, and its id.
struct Fim {
    // -1 means that no top-level run was open. The monotonic clock does not give negative times,
    // so it cannot be mistaken for a start.
    int64_t inicio = -1;
    long id = 0;
};

// The state shared by all the functions that stand in for SQLite's. One mutex guards the maps and
// counters, another the file, so a thread that is writing does not hold up one that only notes a
// bound value.
class Rastro {
public:
    static Rastro &instancia()
    {
        // Never destroyed: the program's own static destructors may still
        // run statements.
        static Rastro *r = new Rastro;
        return *r;
    }

    // The lock is held for the whole record, so lines of different threads do not mix. The loop
    // goes on after a partial write: if 40 of 100 bytes were taken, the next call starts at byte
    // 40. An error gives up on the record and the program carries on. Without an open file nothing
    // is written.
    void escrever(const std::string &registro)
    {
        if (m_fd < 0)
            return;
        std::lock_guard trava(m_mutexArquivo);
        size_t feito = 0;
        while (feito < registro.size()) {
            const ssize_t n = ::write(m_fd, registro.data() + feito, registro.size() - feito);
            if (n <= 0)
                return;
            feito += static_cast<size_t>(n);
        }
    }

    // Returns 0 for a handle that is not registered; real numbers start at 1.
    int conexao(sqlite3 *db)
    {
        std::lock_guard trava(m_mutex);
        const auto it = m_conexoes.find(db);
        return it == m_conexoes.end() ? 0 : it->second;
    }
    // Numbers are not reused. If SQLite later hands out the same address for another connection,
    // that one gets a new number and the two stay apart in the trace.
    int novaConexao(sqlite3 *db)
    {
        std::lock_guard trava(m_mutex);
        return m_conexoes[db] = ++m_ultimaConexao;
    }
    void conexaoFechada(sqlite3 *db)
    {
        std::lock_guard trava(m_mutex);
        m_conexoes.erase(db);
    }

    // SQLite counts parameters from 1, the vector from 0. Places skipped so far are filled with
    // null: binding parameter 3 first gives n, n and the value. A later bind to the same parameter
    // replaces the earlier value.
    void ligado(sqlite3_stmt *st, int indice, Valor v)
    {
        if (indice < 1)
            return;
        std::lock_guard trava(m_mutex);
        auto &valores = m_statements[st].valores;
        if (valores.size() < static_cast<size_t>(indice))
            valores.resize(static_cast<size_t>(indice), Valor("n"));
        valores[static_cast<size_t>(indice) - 1] = std::move(v);
    }
    void limpar(sqlite3_stmt *st)
    {
        std::lock_guard trava(m_mutex);
        m_statements[st].valores.clear();
    }
    // Needed because the address of a finalized statement may be given to a new one, which must
    // not inherit its values.
    void esquecer(sqlite3_stmt *st)
    {
        std::lock_guard trava(m_mutex);
        m_statements.erase(st);
    }
    // Returns a copy, so the caller can build its record without holding the lock. A statement
    // with nothing bound yields an empty list.
    std::vector<Valor> valores(sqlite3_stmt *st)
    {
        std::lock_guard trava(m_mutex);
        return m_statements[st].valores;
    }
    // One sequence serves all connections and threads, so an id names a single start in the whole
    // process.
    long proximoId()
    {
        std::lock_guard trava(m_mutex);
        return ++m_ultimoId;
    }
    // Called once the start has been written, so that the end can later be paired with it by id
    // and its duration computed.
    void marcarTopo(sqlite3_stmt *st, int64_t inicio, long id)
    {
        std::lock_guard trava(m_mutex);
        auto &e = m_statements[st];
        e.topo = true;
        e.inicio = inicio;
        e.id = id;
    }
    // A top-level statement that has now ended (inicio -1 for any other).
    Fim terminar(sqlite3_stmt *st)
    {
        std::lock_guard trava(m_mutex);
        const auto it = m_statements.find(st);
        if (it == m_statements.end() || !it->second.topo)
            return {};
        // The mark is cleared under the same lock that read it, so a start is given back once and
        // cannot produce two end records.
        it->second.topo = false;
        return {it->second.inicio, it->second.id};
    }

private:
    Rastro()
    {
        const char *arquivo = std::getenv("RASTRO_SQLITE_ARQUIVO");
        // Append mode keeps what the file already holds and puts each write at its end. The
        // close-on-exec flag keeps the descriptor out of programs this one starts. An unset or
        // empty variable leaves m_fd at -1, which turns writing off.
        if (arquivo && *arquivo)
            m_fd = ::open(arquivo, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }

    int m_fd = -1;
    std::mutex m_mutexArquivo;
    std::mutex m_mutex;
    std::unordered_map<sqlite3 *, int> m_conexoes;
    int m_ultimaConexao = 0;
    long m_ultimoId = 0;
    // Entries are made on first use, by a bind or by a start, and removed when the statement is
    // finalized.
    std::unordered_map<sqlite3_stmt *, EstadoStatement> m_statements;
};

// The statements of this thread inside sqlite3_step now, outermost first.
thread_local std::vector<sqlite3_stmt *> t_emStep;

// The result has no tab at its end, so whoever adds a field writes the tab first. For 'C' and 5 it
// is C, a tab and 5.
std::string cabecalho(char tipo, int64_t ns)
{
    std::string r(1, tipo);
    r += '\t';
    r += std::to_string(ns);
    return r;
}

// SQLite calls this from inside sqlite3_step when a statement begins to run, and again for each
// trigger it fires. For this event p is the statement and x its text, or a comment starting with
// two dashes for a trigger. The clock is read first, so the work of building the record does not
// shift the start time.
int aoRastrear(unsigned tipo, void *, void *p, void *x)
{
    if (tipo != SQLITE_TRACE_STMT)
        return 0;
    const int64_t agora = agoraNs();
    auto *st = static_cast<sqlite3_stmt *>(p);
    const char *sql = static_cast<const char *>(x);
    bool aninhado = std::strncmp(sql, "--", 2) == 0;
    // The statement itself is already on the stack, put there by sqlite3_step, so only a different
    // one makes it nested. If a function called by A runs B, the stack is A, B: B finds A and is
    // nested, while A alone is not.
    for (sqlite3_stmt *outro : t_emStep)
        if (outro != st)
            aninhado = true;
    Rastro &r = Rastro::instancia();
    const long id = r.proximoId();
    std::string registro = cabecalho('S', agora);
    registro += '\t';
    registro += std::to_string(r.conexao(sqlite3_db_handle(st)));
    registro += aninhado ? "\t1\t" : "\t0\t";
    registro += std::to_string(id);
    registro += '\t';
    // For a trigger, sqlite3_sql would return the text of the statement that fired it, so the
    // comment in x is used instead.
    escapar(registro, std::strncmp(sql, "--", 2) != 0 && sqlite3_sql(st) ? sqlite3_sql(st) : sql);
    const int n = sqlite3_bind_parameter_count(st);
    std::vector<Valor> valores = r.valores(st);
    // Makes the list as long as the number of parameters, so the count field and the values after
    // it agree. With three parameters and only the first bound to 7, the fields are 3, i7, n, n.
    valores.resize(static_cast<size_t>(n), Valor("n"));
    registro += '\t';
    registro += std::to_string(n);
    for (const Valor &v : valores) {
        registro += '\t';
        registro += v;
    }
    registro += '\t';
    // SQLite returns null when it lacks memory or the text would pass its length limit. The tab is
    // already written, so the field is then empty but still there. The text belongs to the caller
    // and must go back through sqlite3_free.
    if (char *expandido = sqlite3_expanded_sql(st)) {
        escapar(registro, expandido);
        sqlite3_free(expandido);
    }
    registro += '\n';
    r.escrever(registro);
    // Only top-level statements are marked, which is why nested ones get no end record.
    if (!aninhado)
        r.marcarTopo(st, agora, id);
    return 0;
}

// Runs when a transaction is about to commit, so the record comes before the commit is complete.
// It must return 0: any other value makes SQLite turn the commit into a rollback.
int aoConfirmar(void *contexto)
{
    std::string registro = cabecalho('C', agoraNs());
    registro += '\t';
    // The pointer is not an address: it carries the connection's number, packed in when the hook
    // was set, which saves a lookup here.
    registro += std::to_string(static_cast<int>(reinterpret_cast<intptr_t>(contexto)));
    registro += '\n';
    Rastro::instancia().escrever(registro);
    return 0;
}

// The connection gets its number before the callbacks are installed, because the trace looks it up
// and the commit hook carries it. The record is written last. A null file name is recorded as an
// empty field.
void aoAbrir(sqlite3 *db, const char *arquivo)
{
    if (!db)
        return;
    Rastro &r = Rastro::instancia();
    const int id = r.novaConexao(db);
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, aoRastrear, nullptr);
    sqlite3_commit_hook(db, aoConfirmar, reinterpret_cast<void *>(static_cast<intptr_t>(id)));
    std::string registro = cabecalho('O', agoraNs());
    registro += '\t';
    registro += std::to_string(id);
    registro += '\t';
    escapar(registro, arquivo ? arquivo : "");
    registro += '\n';
    r.escrever(registro);
}

void sincronizado(const char *chamada, int fd)
{
    struct stat s {};
    // A descriptor that fstat cannot examine is recorded as a file.
    const bool pasta = ::fstat(fd, &s) == 0 && S_ISDIR(s.st_mode);
    char caminho[512] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // Linux shows each open descriptor as a link to its path. readlink adds no final zero, so the
    // returned length decides how much is used; a failure leaves the path empty. Paths are cut at
    // 511 bytes.
    const ssize_t n = ::readlink(link.c_str(), caminho, sizeof caminho - 1);
    std::string registro = cabecalho('Y', agoraNs());
    registro += '\t';
    registro += chamada;
    registro += pasta ? "\tdir\t" : "\tfile\t";
    escapar(registro, caminho, n > 0 ? static_cast<size_t>(n) : 0);
    registro += '\n';
    Rastro::instancia().escrever(registro);
}

// Two digits a byte, high half first: the bytes 10 and 255 give b0aff. With n at 0 the data is not
// touched and the result is just b, which tells an empty blob from a null.
std::string hex(const void *dados, size_t n)
{
    static const char digitos[] = "0123456789abcdef";
    std::string s = "b";
    const auto *b = static_cast<const unsigned char *>(dados);
    for (size_t i = 0; i < n; ++i) {
        s += digitos[b[i] >> 4];
        s += digitos[b[i] & 15];
    }
    return s;
}

// 17 significant digits are enough to read back the very same double: 0.1 is written as
// f0.10000000000000001. The longest such number fits well within 40 characters.
std::string real17(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "f%.17g", v);
    return buf;
}

std::string texto(const char *t, size_t n)
{
    std::string s = "t";
    escapar(s, t, n);
    return s;
}

// A negative length means that the text runs to its first zero byte, the same rule
// sqlite3_bind_text follows.
size_t tamanhoTexto(const char *t, long long n)
{
    return n < 0 ? std::strlen(t) : static_cast<size_t>(n);
}

// Chooses the form by the value's own type, so the integer 5 gives i5 and the text 5 gives t5.
// What is left for the default case is null.
Valor valorDe(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return "i" + std::to_string(sqlite3_value_int64(v));
    case SQLITE_FLOAT:
        return real17(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return texto(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                     static_cast<size_t>(sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return hex(sqlite3_value_blob(v), static_cast<size_t>(sqlite3_value_bytes(v)));
    default:
        return "n";
    }
}

} // namespace

extern "C" {

// The functions from here on have SQLite's names and signatures, so the program's calls arrive
// here first. Each passes its arguments on unchanged and returns the real result. Only a
// successful open is numbered and traced.
int sqlite3_open_v2(const char *arquivo, sqlite3 **db, int flags, const char *vfs)
{
    static const auto f =
        real<int (*)(const char *, sqlite3 **, int, const char *)>("sqlite3_open_v2");
    const int rc = f(arquivo, db, flags, vfs);
    if (rc == SQLITE_OK)
        aoAbrir(*db, arquivo);
    return rc;
}

int sqlite3_open(const char *arquivo, sqlite3 **db)
{
    static const auto f = real<int (*)(const char *, sqlite3 **)>("sqlite3_open");
    const int rc = f(arquivo, db);
    if (rc == SQLITE_OK)
        aoAbrir(*db, arquivo);
    return rc;
}

int sqlite3_close(sqlite3 *db)
{
    static const auto f = real<int (*)(sqlite3 *)>("sqlite3_close");
    // Dropped before the real close. Once the handle is freed, another thread may open a
    // connection at the same address, and removing it afterwards would erase the new one's number.
    Rastro::instancia().conexaoFechada(db);
    return f(db);
}

int sqlite3_close_v2(sqlite3 *db)
{
    static const auto f = real<int (*)(sqlite3 *)>("sqlite3_close_v2");
    Rastro::instancia().conexaoFechada(db);
    return f(db);
}

// The statement is on the thread's stack exactly while the real step runs, since that is when the
// trace callback looks at it. SQLITE_ROW means that more may follow; any other code, done or
// error, ends the run. A run that starts at 1000 and ends at 4500 is recorded with 3500 ns, which
// includes the time the program spent between steps.
int sqlite3_step(sqlite3_stmt *st)
{
    static const auto f = real<int (*)(sqlite3_stmt *)>("sqlite3_step");
    t_emStep.push_back(st);
    const int rc = f(st);
    t_emStep.pop_back();
    if (rc != SQLITE_ROW) {
        const Fim fim = Rastro::instancia().terminar(st);
        // False for nested statements, and for a further step of one whose end is already written.
        if (fim.inicio >= 0) {
            const int64_t agora = agoraNs();
            std::string registro = cabecalho('E', agora);
            registro += '\t';
            registro += std::to_string(Rastro::instancia().conexao(sqlite3_db_handle(st)));
            registro += '\t';
            registro += std::to_string(fim.id);
            registro += '\t';
            registro += std::to_string(rc);
            registro += '\t';
            registro += std::to_string(agora - fim.inicio);
            registro += '\n';
            Rastro::instancia().escrever(registro);
        }
    }
    return rc;
}

// Clears the mark without writing an end, so a query reset before its last row shows a start with
// no end record. After a finished run there is nothing left to clear. The values are kept, because
// a reset does not undo SQLite's bindings.
int sqlite3_reset(sqlite3_stmt *st)
{
    static const auto f = real<int (*)(sqlite3_stmt *)>("sqlite3_reset");
    Rastro::instancia().terminar(st);
    return f(st);
}

int sqlite3_finalize(sqlite3_stmt *st)
{
    static const auto f = real<int (*)(sqlite3_stmt *)>("sqlite3_finalize");
    // Comes before the real call for the same reason as in sqlite3_close: the freed address may at
    // once belong to another thread's statement.
    Rastro::instancia().esquecer(st);
    return f(st);
}

int sqlite3_clear_bindings(sqlite3_stmt *st)
{
    static const auto f = real<int (*)(sqlite3_stmt *)>("sqlite3_clear_bindings");
    Rastro::instancia().limpar(st);
    return f(st);
}

// As in the other bind functions below, the value is noted only after SQLite accepted it. A
// refused bind, for example with an index out of range, leaves the noted values as they were.
int sqlite3_bind_null(sqlite3_stmt *st, int i)
{
    static const auto f = real<int (*)(sqlite3_stmt *, int)>("sqlite3_bind_null");
    const int rc = f(st, i);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, "n");
    return rc;
}

// Written in the same form as a 64-bit integer, so the trace does not tell which of the two
// functions was called.
int sqlite3_bind_int(sqlite3_stmt *st, int i, int v)
{
    static const auto f = real<int (*)(sqlite3_stmt *, int, int)>("sqlite3_bind_int");
    const int rc = f(st, i, v);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, "i" + std::to_string(v));
    return rc;
}

int sqlite3_bind_int64(sqlite3_stmt *st, int i, sqlite3_int64 v)
{
    static const auto f = real<int (*)(sqlite3_stmt *, int, sqlite3_int64)>("sqlite3_bind_int64");
    const int rc = f(st, i, v);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, "i" + std::to_string(v));
    return rc;
}

int sqlite3_bind_double(sqlite3_stmt *st, int i, double v)
{
    static const auto f = real<int (*)(sqlite3_stmt *, int, double)>("sqlite3_bind_double");
    const int rc = f(st, i, v);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, real17(v));
    return rc;
}

int sqlite3_bind_text(sqlite3_stmt *st, int i, const char *t, int n, void (*d)(void *))
{
    static const auto f = real<int (*)(sqlite3_stmt *, int, const char *, int, void (*)(void *))>(
        "sqlite3_bind_text");
    // Copied before the real call, because SQLite may call the destructor d during it and the text
    // would then be gone. A null pointer binds a null, whatever the length says.
    const Valor v = t ? texto(t, tamanhoTexto(t, n)) : Valor("n");
    const int rc = f(st, i, t, n, d);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, v);
    return rc;
}

int sqlite3_bind_text64(sqlite3_stmt *st, int i, const char *t, sqlite3_uint64 n, void (*d)(void *),
                        unsigned char codificacao)
{
    static const auto f = real<int (*)(sqlite3_stmt *, int, const char *, sqlite3_uint64,
                                       void (*)(void *), unsigned char)>("sqlite3_bind_text64");
    // Only UTF-8 text goes into the value field; for another encoding that field reads n.
    const Valor v = t && codificacao == SQLITE_UTF8 ? texto(t, static_cast<size_t>(n)) : Valor("n");
    const int rc = f(st, i, t, n, d, codificacao);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, v);
    return rc;
}

int sqlite3_bind_blob(sqlite3_stmt *st, int i, const void *b, int n, void (*d)(void *))
{
    static const auto f = real<int (*)(sqlite3_stmt *, int, const void *, int, void (*)(void *))>(
        "sqlite3_bind_blob");
    // As with text, the bytes are read before SQLite can release them. A null pointer is a null,
    // while a valid pointer with length 0 is an empty blob, written as b.
    const Valor v = b ? hex(b, static_cast<size_t>(n)) : Valor("n");
    const int rc = f(st, i, b, n, d);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, v);
    return rc;
}

int sqlite3_bind_blob64(sqlite3_stmt *st, int i, const void *b, sqlite3_uint64 n, void (*d)(void *))
{
    static const auto f =
        real<int (*)(sqlite3_stmt *, int, const void *, sqlite3_uint64, void (*)(void *))>(
            "sqlite3_bind_blob64");
    const Valor v = b ? hex(b, static_cast<size_t>(n)) : Valor("n");
    const int rc = f(st, i, b, n, d);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, v);
    return rc;
}

// Only the size is noted, so a large blob of zeros does not fill the trace: 1000 bytes become
// z1000.
int sqlite3_bind_zeroblob(sqlite3_stmt *st, int i, int n)
{
    static const auto f = real<int (*)(sqlite3_stmt *, int, int)>("sqlite3_bind_zeroblob");
    const int rc = f(st, i, n);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, "z" + std::to_string(n));
    return rc;
}

int sqlite3_bind_value(sqlite3_stmt *st, int i, const sqlite3_value *v)
{
    static const auto f =
        real<int (*)(sqlite3_stmt *, int, const sqlite3_value *)>("sqlite3_bind_value");
    // The cast is there because SQLite's functions that read a value take a pointer that is not
    // const.
    const Valor valor = valorDe(const_cast<sqlite3_value *>(v));
    const int rc = f(st, i, v);
    if (rc == SQLITE_OK)
        Rastro::instancia().ligado(st, i, valor);
    return rc;
}

// The record is written before the sync, so its time is when the call began. The real call comes
// last, so the result and errno the program sees are its own.
int fsync(int fd)
{
    static const auto f = real<int (*)(int)>("fsync");
    sincronizado("fsync", fd);
    return f(fd);
}

// Same order as fsync; the name in the record tells the two calls apart.
int fdatasync(int fd)
{
    static const auto f = real<int (*)(int)>("fdatasync");
    sincronizado("fdatasync", fd);
    return f(fd);
}

} // extern "C"
