/*
 * Holds one production line's console state and drives its worker threads, with empty hooks where
 * a screen shows the result. FormShow opens the statements, Q_EmpresaAfterScroll copies the chosen
 * line's row for the worker, and AtualizaBotaoInicio derives the start button from station, line
 * and date. A start builds a worker in criarTrabalho and runs it through ControlaProcesso(true);
 * its end comes back queued to ExecutarDepoisThread, which may build the next. Worker
 * notifications pass through naInterface to reach the user-interface thread. On destruction
 * encerrarTrabalhos waits until no worker is left.
 */
#include "NucleoConsole.h"

#include "worker/Esteira.h"
#include "worker/EtapasCaixa.h"

#include "console/ConsoleStatements.h"
#include "base/ExceptionGuard.h"
#include "base/NomeConexao.h"
#include "base/Utilitarios.h"
#include "peripherals/ParametrosPeriferico.h"
#include "platform/db/Error.h"
#include "worker/TThreadLeitura.h"

#include <QEventLoop>
#include <QScopeGuard>
#include <QTcpSocket>

#include <stdexcept>

namespace {

const QString kParado = QStringLiteral("Parado");

// Whether a worker was asked to stop or has ended: a thread's interruption
// request no longer reads as set once the thread has finished.
bool terminado(const TThreadLeitura &trabalho)
{
    return trabalho.Terminated() || trabalho.isFinished();
}

} // namespace

const QColor NucleoConsole::kVerde(0, 128, 0);
const QColor NucleoConsole::kVermelho(204, 0, 0);
const QColor NucleoConsole::kCinza(160, 160, 164);

// DS_MainTable keeps a reference to MainTable, so MainTable must stay declared before it in the
// class. The button starts grey until station, line and date are all known.
NucleoConsole::NucleoConsole(EtapasCaixa *etapas)
    : Q_Empresa(kDataBase), Q_Processo(kDataBase), Q_Parametros(kDataBase),
      Q_ParametrosProducao(kDataBase), Q_ValidaTodasLinhasAplipack(kDataBase),
      Q_ParametrosPLC(kDataBase), MainTable(kDataBase), DS_MainTable(MainTable), m_etapas(etapas),
      m_corInicio(kCinza)
{
    Q_Empresa.setSql(ConsoleStatements::Q_Empresa());
    Q_Processo.setSql(ConsoleStatements::Q_Processo());
    Q_Parametros.setSql(ConsoleStatements::Q_Parametros());
    Q_ParametrosProducao.setSql(SqlParametrosProducao());
    Q_ValidaTodasLinhasAplipack.setSql(ConsoleStatements::Q_ValidaTodasLinhasAplipack());
    Q_ParametrosPLC.setSql(ConsoleStatements::Q_ParametrosPLC());
    MainTable.setSql(ConsoleStatements::MainTable());

    TimerThread.setObjectName(QStringLiteral("TimerThread"));
    // The interval is in milliseconds: 1,500,000 is 25 minutes between forced restarts of a
    // running line.
    TimerThread.setInterval(kIntervaloTimer);
    QObject::connect(&TimerThread, &QTimer::timeout, &m_contexto,
                     [this] { runGuarded([this] { TimerThreadTimer(); }); });
}

NucleoConsole::~NucleoConsole()
{
    // Waits in the destructor body, while the members the workers still use, owned box steps
    // included, are alive.
    encerrarTrabalhos();
}

void NucleoConsole::possuirEtapas(std::unique_ptr<EtapasCaixa> etapas)
{
    m_etapasProprias = std::move(etapas);
    m_etapas = m_etapasProprias.get();
}

// --- ConsoleLinha ----------------------------------------------------------

core::Variant NucleoConsole::linhaAtual(const QString &campo) const
{
    // The worker may ask while the operator's thread replaces the row; the value is returned by
    // copy, so nothing refers to the row after the unlock.
    const std::lock_guard trava(m_mutexLinha);
    if (m_linhaAtual.isEmpty())
        throw db::Error(QStringLiteral("Cannot perform this operation on a closed dataset"));
    // Q_EmpresaAfterScroll stores the keys in upper case, so "codigo_empresa" and "CODIGO_EMPRESA"
    // find the same field.
    const auto it = m_linhaAtual.constFind(campo.toUpper());
    if (it == m_linhaAtual.constEnd())
        throw db::Error(QStringLiteral("Field '%1' not found").arg(campo));
    return *it;
}

QString NucleoConsole::estacao() const
{
    const std::lock_guard trava(m_mutexLinha);
    return m_estacao;
}

bool NucleoConsole::reiniciaAutomaticamente() const
{
    // Atomic, so a worker can read it without taking m_mutexLinha.
    return m_reinicia;
}

db::Query &NucleoConsole::consulta(Consulta qual)
{
    // Hands out the console's own statement, not a copy. This is why selecionarLinha refuses to
    // move the line while a worker is on the list.
    switch (qual) {
    case Consulta::Q_Processo:
        return Q_Processo;
    case Consulta::Q_Parametros:
        return Q_Parametros;
    case Consulta::Q_ParametrosProducao:
        return Q_ParametrosProducao;
    case Consulta::Q_ValidaTodasLinhasAplipack:
        return Q_ValidaTodasLinhasAplipack;
    case Consulta::Q_ParametrosPLC:
        return Q_ParametrosPLC;
    }
    throw db::Error(QStringLiteral("The console has no such statement"));
}

template <typename F> void NucleoConsole::naInterface(F &&f)
{
    // Queued even from the user-interface thread, so that every notification
    // keeps its place in line. Dropped once the console is closing.
    QMetaObject::invokeMethod(
        &m_contexto,
        [this, f = std::forward<F>(f)]() mutable {
            // Tested when the call is delivered, not when it is queued, so notifications already
            // waiting when the console starts to close are dropped too.
            if (!m_encerrando)
                runGuarded(f);
        },
        Qt::QueuedConnection);
}

void NucleoConsole::status(const QString &texto)
{
    // The text is captured by value because the caller may be gone from this call long before it
    // is shown.
    naInterface([this, texto] { definirStatus(texto); });
}

void NucleoConsole::atualizarGrade()
{
    naInterface([this] { btnatualizarClick(); });
}

void NucleoConsole::Monitoragem(const QString &mensagem)
{
    naInterface([this, mensagem] { mostrarDiagnostico(mensagem); });
}

void NucleoConsole::pararLinha()
{
    // Runs at once, unlike the queued notifications above. It touches the timer and the screen
    // hooks, so it belongs on the user-interface thread.
    ControlaProcesso(false);
}

// --- Handlers --------------------------------------------------------------

QString NucleoConsole::nomeDaEstacao() const
{
    return NomeEstacao();
}

void NucleoConsole::definirStatus(const QString &texto)
{
    m_status = texto;
    mostrarStatus(texto);
}

void NucleoConsole::FormShow()
{
    m_podeFechar = true;

    Q_Empresa.close();
    Q_Empresa.open();
    m_linhas.clear();
    for (Q_Empresa.first(); !Q_Empresa.eof(); Q_Empresa.next())
        m_linhas.append({Q_Empresa.fieldByName(QStringLiteral("id_linha_producao")).asFloat(),
                         Q_Empresa.fieldByName(QStringLiteral("descricao")).asString()});
    Q_Empresa.first();
    // The list was just rebuilt, so an old position could point to another line or past its end.
    m_indiceLinha = -1;
    Q_ValidaTodasLinhasAplipack.close();
    Q_ValidaTodasLinhasAplipack.open();
    mostrarLinhas();
    // Opening the list puts it on its first row, which the lookup does not
    // show: the operator still has to choose.
    Q_EmpresaAfterScroll();

    // linhaAtual can be read from here on because Q_EmpresaAfterScroll has just filled the row;
    // the title therefore follows the first line of the list.
    const bool asuan =
        EsteiraDoFornecedor(linhaAtual(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).toString()) ==
        Esteira::Asuan;
    m_titulo = asuan ? QStringLiteral("Produção Automática - Asuan")
                     : QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial");
    AtualizaBotaoInicio();

    m_dataProducao = DataHoraServidor().date();
    {
        // The name is fetched before locking because nomeDaEstacao is a virtual hook. The block
        // then frees the mutex, which is not recursive, before estacao() below locks it again.
        const QString nome = nomeDaEstacao();
        const std::lock_guard trava(m_mutexLinha);
        m_estacao = nome;
    }

    const double empresa = linhaAtual(QStringLiteral("codigo_empresa")).toDouble();
    // Closed, bound and reopened in this order, so that showing the form again reads the
    // parameters for the current company.
    Q_Parametros.close();
    Q_Parametros.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    Q_Parametros.open();
    Q_ParametrosProducao.close();
    Q_ParametrosProducao.paramByName(QStringLiteral("codigo_empresa")).setAsFloat(empresa);
    Q_ParametrosProducao.paramByName(QStringLiteral("NOME_ESTACAO")).setAsString(estacao());
    Q_ParametrosProducao.open();

    definirStatus(QStringLiteral("Aguardando iniciar o processo..."));
    TimerThread.stop();
    TimerThread.setInterval(kIntervaloTimer);
    codControleConexao = 10;
    mostrarEstado();
}

bool NucleoConsole::selecionarLinha(int indice)
{
    if (m_emExecucao || !m_trabalhos.isEmpty())
        return false;
    // A position outside the list clears the choice and still counts as success: with 3 lines, 2
    // is accepted, while 3 or -1 turns the button grey. The row held for linhaAtual stays the
    // previous one.
    if (indice < 0 || indice >= m_linhas.size() || !Q_Empresa.moveTo(indice)) {
        m_indiceLinha = -1;
        AtualizaBotaoInicio();
        return true;
    }
    m_indiceLinha = indice;
    // Must follow moveTo, since it copies whatever row Q_Empresa stands on.
    Q_EmpresaAfterScroll();
    return true;
}

bool NucleoConsole::selecionarLinhaPorId(double idLinha)
{
    for (int i = 0; i < m_linhas.size(); ++i)
        if (m_linhas[i].id == idLinha)
            return selecionarLinha(i);
    return false;
}

void NucleoConsole::definirDataProducao(std::optional<QDate> data)
{
    // An invalid date is stored as no date, so the other methods need only test whether one is
    // present.
    m_dataProducao = data && data->isValid() ? data : std::nullopt;
    AtualizaBotaoInicio();
}

void NucleoConsole::AtualizaBotaoInicio()
{
    // The index is tested first because -1 must never reach m_linhas.
    const bool linhaMostrada = m_indiceLinha >= 0 && !m_linhas[m_indiceLinha].descricao.isEmpty();
    if (!estacao().isEmpty() && linhaMostrada && m_dataProducao) {
        if (!m_emExecucao) {
            m_corInicio = kVerde;
            m_inicioHabilitado = true;
        } else {
            // While running only the colour changes; the button keeps its enabled state so that it
            // can stop the line.
            m_corInicio = kVermelho;
        }
    } else {
        m_corInicio = kCinza;
        m_inicioHabilitado = false;
    }
    mostrarEstado();
}

void NucleoConsole::Q_EmpresaAfterScroll()
{
    {
        QHash<QString, core::Variant> linha;
        for (int i = 0; i < Q_Empresa.fieldCount(); ++i)
            linha.insert(Q_Empresa.fieldNames()[i].toUpper(), Q_Empresa.field(i).value());
        // The new row is built before locking and swapped in whole, so a worker sees the old line
        // or the new one, never a mix. The lock must end before the calls below, which take the
        // same mutex.
        const std::lock_guard trava(m_mutexLinha);
        m_linhaAtual = std::move(linha);
    }
    AtualizaBotaoInicio();
    Q_Processo.close();
    Q_Processo.paramByName(QStringLiteral("ID_LINHA_PRODUCAO"))
        .setAsFloat(linhaAtual(QStringLiteral("id_linha_producao")).toDouble());
    Q_Processo.open();
}

void NucleoConsole::criarTrabalho()
{
    if (!m_etapas)
        throw std::runtime_error("As etapas de caixa da linha não estão disponíveis.");
    auto *trabalho = new TThreadLeitura(*this, *m_etapas);
    // Incremented before use, so the first worker is number 1 and 0 stays free to mean none.
    const quint64 id = ++m_ultimoTrabalho;
    QObject::connect(
        trabalho, &QThread::finished, &m_contexto,
        [this, id] { runGuarded([this, id] { ExecutarDepoisThread(id); }); },
        Qt::QueuedConnection);
    // The worker is only built and listed here; ControlaProcesso(true) starts it. A previous
    // worker still ending keeps its own entry when ThreadLeitura moves on.
    m_trabalhos.append(Trabalho{id, trabalho});
    ThreadLeitura = trabalho;
    m_trabalhoAtual = id;
}

void NucleoConsole::esquecerTrabalhoAtual()
{
    // Only the current pointer and number are dropped; the entry in m_trabalhos stays until the
    // worker's end is handled.
    ThreadLeitura.clear();
    m_trabalhoAtual = 0;
}

void NucleoConsole::btnInicioClick()
{
    if (!m_emExecucao) {
        // Comes first because ControlaProcesso starts the worker it finds in ThreadLeitura. If
        // building fails, the state has not yet changed to running.
        criarTrabalho();
        ControlaProcesso(true);
    } else {
        // Cleared before the stop, otherwise ExecutarDepoisThread would take the worker's end as a
        // reason to start another.
        vReiniciaThread = false;
        ControlaProcesso(false);
    }
}

void NucleoConsole::ControlaProcesso(bool iniciar)
{
    // Whatever step fails, the screen shows the state reached.
    const auto mostrar = qScopeGuard([this] { mostrarEstado(); });
    if (iniciar) {
        m_podeFechar = false;
        vErroThread = false;
        // The restart choice is copied at each start, so changing the box during a run counts from
        // the next start.
        vReiniciaThread = m_reinicia.load();
        definirStatus(QStringLiteral("Aguardando a pesagem..."));
        m_emExecucao = true;
        m_corInicio = kVermelho;
        // An active timer is left alone: a restart after a worker's own end does not begin the 25
        // minutes again.
        if (!TimerThread.isActive())
            TimerThread.start();
        // A worker that already runs owns its fields; only a new one is
        // prepared and started here.
        if (ThreadLeitura && !ThreadLeitura->isRunning() && !ThreadLeitura->isFinished()) {
            ThreadLeitura->LimpaDadosCaixa();
            const core::Variant rendimento = BuscaConfiguracao(QStringLiteral("utiliza_rendimento"));
            ThreadLeitura->produto.utiliza_rendimento =
                rendimento.isNull() ? core::Variant::fromInt(0) : rendimento;
            ThreadLeitura->produto.idioma = 0;
            ThreadLeitura->start();
        }
        m_selecaoHabilitada = false;
        return;
    }
    m_podeFechar = true;
    definirStatus(kParado);
    m_emExecucao = false;
    m_corInicio = kVerde;
    TimerThread.stop();
    // The worker is only asked to stop: it closes its devices (or writes "0"
    // to the write tag and takes down its tag connection) itself as it ends,
    // so that nothing it still reads is closed under it.
    if (ThreadLeitura && !terminado(*ThreadLeitura))
        ThreadLeitura->Terminate();
    // The screen may offer the choice again now, but selecionarLinha still refuses until the
    // stopping worker has left m_trabalhos.
    m_selecaoHabilitada = true;
}

void NucleoConsole::ExecutarDepoisThread(quint64 terminou)
{
    m_trabalhos.removeIf([terminou](const Trabalho &t) { return t.id == terminou; });
    // While closing, nothing is restarted or shown; the waiting loop is only woken to look at the
    // list again.
    if (m_encerrando) {
        if (m_trabalhoAtual == terminou)
            esquecerTrabalhoAtual();
        if (m_esperaFim)
            m_esperaFim->quit();
        return;
    }
    // Runs even when the restart below throws. The number is compared again at that point, so a
    // new worker just created is not forgotten.
    const auto fim = qScopeGuard([this, terminou] {
        if (m_trabalhoAtual == terminou)
            esquecerTrabalhoAtual();
        trabalhoTerminou();
    });
    definirStatus(kParado);
    if (vErroThread)
        ControlaProcesso(false);
    // The end of an older worker must not start a second one beside the current. After a timer
    // restart, worker 1 ends while worker 2 is current and running: 2 differs from 1 and is not
    // ended, so nothing is created.
    const bool atualTerminado =
        !ThreadLeitura || m_trabalhoAtual == terminou || terminado(*ThreadLeitura);
    if (vReiniciaThread && atualTerminado) {
        // A worker runs once: the line restarts with a new one.
        criarTrabalho();
        ControlaProcesso(true);
    }
}

void NucleoConsole::btnatualizarClick()
{
    if (!m_dataProducao) {
        DS_MainTable.fechar();
        return;
    }
    // A line without an id is passed as 0, which the grid takes as every line.
    const core::Variant linha = linhaAtual(QStringLiteral("id_linha_producao"));
    DS_MainTable.abrir(core::DateTime::fromDate(m_dataProducao->year(), m_dataProducao->month(),
                                              m_dataProducao->day()),
                       linha.isNull() ? 0.0 : linha.toDouble());
}

void NucleoConsole::TimerThreadTimer()
{
    // Stops the line and starts it again with a new worker; the old one is
    // asked to end and not awaited.
    btnInicioClick();
    // The timer runs only while the line does, so the first click stops it and this one builds and
    // starts the replacement.
    btnInicioClick();
}

void NucleoConsole::FormKeyDown(int tecla)
{
    if (tecla == Qt::Key_F10 && m_inicioHabilitado)
        btnInicioClick();
}

void NucleoConsole::FormClose()
{
    // Asks and forgets without waiting; encerrarTrabalhos does the waiting, through the entry left
    // in m_trabalhos.
    if (ThreadLeitura) {
        if (!terminado(*ThreadLeitura))
            ThreadLeitura->Terminate();
        esquecerTrabalhoAtual();
    }
}

void NucleoConsole::encerrarTrabalhos()
{
    // Set before anything else, so that ends arriving from now on take the short path in
    // ExecutarDepoisThread and start no new worker.
    m_encerrando = true;
    TimerThread.stop();
    esquecerTrabalhoAtual();
    // Goes backwards because removing an entry shifts the ones after it.
    for (qsizetype i = m_trabalhos.size() - 1; i >= 0; --i) {
        TThreadLeitura *trabalho = m_trabalhos[i].trabalho.data();
        if (!trabalho)
            continue; // ended and gone; its end is still to be handled below
        if (!trabalho->isRunning() && !trabalho->isFinished()) {
            // Built but never started: it still holds the line's devices.
            trabalho->DesconectarThread();
            delete trabalho;
            // A thread that never ran sends no finished signal, so its entry must go here or the
            // wait below would not end.
            m_trabalhos.removeAt(i);
            continue;
        }
        trabalho->Terminate();
    }
    // Label jobs nobody waits for get their bounded time first; a worker may
    // be waiting for its own label.
    if (m_etapas)
        m_etapas->encerrar();
    // Each worker's end reaches ExecutarDepoisThread, which takes it off the
    // list; the workers may need this thread meanwhile (queued steps, a
    // message to the operator), so events keep flowing while we wait.
    QEventLoop espera;
    m_esperaFim = &espera;
    // Each handled end quits the loop, so the list is tested again: with two workers left, the
    // first end wakes it and the second round waits for the other.
    while (!m_trabalhos.isEmpty())
        espera.exec();
    // The loop object dies with this method, so the pointer must not outlast it.
    m_esperaFim = nullptr;
}

int NucleoConsole::trabalhosAtivos() const
{
    return int(m_trabalhos.size());
}

QString NucleoConsole::legendaInicio() const
{
    return m_emExecucao ? QStringLiteral("Parar") : QStringLiteral("Iniciar");
}

bool NucleoConsole::PortIsOpen(int porta, const QString &endereco)
{
    // The upper limit matters because the port is narrowed to 16 bits: 65535 fits, while 65536
    // would become 0.
    if (porta <= 0 || porta > 65535 || endereco.trimmed().isEmpty())
        return false;
    try {
        QTcpSocket cliente;
        cliente.connectToHost(endereco.trimmed(), quint16(porta));
        // Blocks the calling thread for up to 200 ms; a timeout counts as closed.
        const bool aberta = cliente.waitForConnected(200);
        cliente.abort();
        return aberta;
    } catch (...) {
        return false;
    }
}
