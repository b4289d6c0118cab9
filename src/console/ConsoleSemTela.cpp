#include "ConsoleSemTela.h"

#include "base/NomeConexao.h"
#include "console/ConsoleStatements.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"
#include "platform/core/FormatSettings.h"
#include "worker/ErrosProducao.h"

#include <atomic>
#include <stdexcept>

namespace {

// One event per output line: tabs and line breaks inside a field would cut
// it.
QString campo(const QString &texto)
{
    QString limpo = texto;
    for (QChar &c : limpo)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
    return limpo;
}

} // namespace

// The ids of the event rows written on this console's connection, in the
// order they were written. A box read on this line is recorded under its
// pre-label's line, which other stations may be running too, so the line id
// cannot tell this run's rows from theirs; the connection can. A temporary
// trigger lives on this connection only and sees only its inserts, and the
// id it keeps goes with a box that is rolled back. The line's worker and
// label workers all write through the one connection of the process.
class ConsoleSemTela::RegistrosGravados {
public:
    explicit RegistrosGravados(db::Engine &engine)
        : m_engine(engine.shared_from_this()),
          m_tabela(QStringLiteral("producao_sem_tela_%1").arg(++s_instancias))
    {
        m_engine->execNative(
            QStringLiteral("CREATE TEMP TABLE \"%1\" (ordem INTEGER PRIMARY KEY AUTOINCREMENT, "
                           "id NUMBER NOT NULL)")
                .arg(m_tabela));
        try {
            m_engine->execNative(
                QStringLiteral("CREATE TEMP TRIGGER \"%1\" AFTER INSERT ON "
                               "\"ZAVRA_PCP.PRODUCAO_AUTOMATICA\" BEGIN "
                               "INSERT INTO \"%1\" (id) VALUES (NEW.ID_PRODUCAO_AUTOMATICA); END")
                    .arg(m_tabela));
        } catch (...) {
            descartar();
            throw;
        }
    }
    ~RegistrosGravados() { descartar(); }
    RegistrosGravados(const RegistrosGravados &) = delete;
    RegistrosGravados &operator=(const RegistrosGravados &) = delete;

    // The ids written since the last call, oldest first.
    QList<core::Variant> novos()
    {
        QList<core::Variant> ids;
        const auto linhas = m_engine->queryNative(
            QStringLiteral("SELECT ordem, id FROM \"%1\" WHERE ordem > ? ORDER BY ordem")
                .arg(m_tabela),
            {core::Variant::fromDouble(static_cast<double>(m_lido))});
        for (const auto &linha : linhas) {
            m_lido = linha.at(0).toDouble();
            ids.append(linha.at(1));
        }
        if (!linhas.isEmpty())
            m_engine->queryNative(
                QStringLiteral("DELETE FROM \"%1\" WHERE ordem <= ?").arg(m_tabela),
                {core::Variant::fromDouble(static_cast<double>(m_lido))});
        return ids;
    }

private:
    void descartar() noexcept
    {
        try {
            m_engine->execNative(QStringLiteral("DROP TRIGGER IF EXISTS temp.\"%1\"; "
                                                "DROP TABLE IF EXISTS temp.\"%1\"")
                                     .arg(m_tabela));
        } catch (const std::exception &) {
            // A connection that cannot drop them drops them when it closes.
        }
    }

    static inline std::atomic<int> s_instancias{0};
    std::shared_ptr<db::Engine> m_engine;
    QString m_tabela;
    double m_lido = 0;
};

ConsoleSemTela::ConsoleSemTela(const Opcoes &opcoes, QIODevice &saida, QIODevice &diagnostico,
                               EtapasCaixa *etapas, QObject *parent)
    : QObject(parent), NucleoConsole(etapas), m_opcoes(opcoes), m_saida(&saida),
      m_diagnostico(&diagnostico), m_registros(kDataBase)
{
    setObjectName(QStringLiteral("ConsoleSemTela"));
    m_registros.setSql(ConsoleStatements::RegistroProducao());
}

ConsoleSemTela::~ConsoleSemTela()
{
    encerrarTrabalhos();
}

QString ConsoleSemTela::nomeDaEstacao() const
{
    return m_opcoes.estacao.isEmpty() ? NucleoConsole::nomeDaEstacao() : m_opcoes.estacao;
}

void ConsoleSemTela::iniciar()
{
    FormShow();
    if (!selecionarLinhaPorId(m_opcoes.linha))
        throw std::runtime_error(
            QStringLiteral("line %1 is not an active automated line of this user")
                .arg(m_opcoes.linha, 0, 'f', 0)
                .toStdString());
    if (m_opcoes.data)
        definirDataProducao(m_opcoes.data);
    if (estacao().isEmpty())
        throw std::runtime_error("no workstation name");
    verificarEstacao();
    if (!inicioHabilitado())
        throw std::runtime_error("the line cannot start without a production date");

    if (!m_gravados) {
        db::Database *banco = db::Database::find(kDataBase);
        if (!banco)
            throw std::runtime_error("no database Data_Base");
        m_gravados = std::make_unique<RegistrosGravados>(banco->engine());
    }

    try {
        btnInicioClick();
    } catch (...) {
        // What the failed construction recorded still belongs to the run.
        imprimirNovosRegistros(false);
        throw;
    }
    // Rows of the set-up (tag failures of "Asuan" lines) are not boxes.
    imprimirNovosRegistros(false);
    m_iniciado = true;
}

void ConsoleSemTela::verificarEstacao()
{
    // The console starts all the same; a line without a screen would record
    // every box and fail every label, its printer being a workstation
    // parameter.
    if (!Q_ParametrosProducao.isEmpty())
        return;
    const core::Variant empresa =
        Q_ParametrosProducao.paramByName(QStringLiteral("codigo_empresa")).value();
    db::Query q(kDataBase);
    q.setSql(ConsoleStatements::EstacoesParametrizadas());
    q.paramByName(QStringLiteral("codigo_empresa")).setValue(empresa);
    q.open();
    QStringList conhecidas;
    for (q.first(); !q.eof(); q.next())
        conhecidas.append(q.field(0).asString());
    const QString origem = m_opcoes.estacao.isEmpty()
                               ? QStringLiteral("this computer's: ClientName, or the host name")
                               : QStringLiteral("chosen for the run");
    throw std::runtime_error(
        QStringLiteral("the workstation %1 (%2) has no parameters in the plant (company %3); "
                       "workstations with parameters: %4")
            .arg(estacao(), origem, empresa.toString(),
                 conhecidas.isEmpty() ? QStringLiteral("none")
                                      : conhecidas.join(QStringLiteral(", ")))
            .toStdString());
}

void ConsoleSemTela::parar()
{
    m_pedidoParar = true;
    if (emExecucao())
        btnInicioClick();
    else if (trabalhosAtivos() == 0)
        encerrar(0);
}

void ConsoleSemTela::btnatualizarClick()
{
    imprimirNovosRegistros(m_iniciado);
}

void ConsoleSemTela::imprimirNovosRegistros(bool contarCaixas)
{
    if (!m_gravados)
        return;
    db::Query &q = m_registros;
    const core::FormatSettings &formato = core::moduleFormat();
    const QString padraoDataHora =
        formato.shortDateFormat + QLatin1Char(' ') + formato.longTimeFormat;
    const QString &falhaEtiqueta = ErrosProducao::texto(9992);
    for (const core::Variant &id : m_gravados->novos()) {
        q.close();
        q.paramByName(QStringLiteral("id_producao_automatica")).setValue(id);
        q.open();
        // A row already gone again (its box cancelled) has nothing to show.
        if (q.isEmpty())
            continue;
        const db::Field criacao = q.fieldByName(QStringLiteral("data_criacao"));
        const QString stringPlc = q.fieldByName(QStringLiteral("string_plc")).asString();
        const QString mensagem = q.fieldByName(QStringLiteral("mensagem_erro")).asString();
        m_saida << (criacao.isNull()
                        ? QString()
                        : core::formatDelphiDateTime(padraoDataHora, criacao.asDateTime()))
                << '\t' << campo(q.fieldByName(QStringLiteral("id_pre_etiqueta")).asString())
                << '\t' << campo(stringPlc) << '\t' << campo(mensagem) << '\n';
        // A box whose label failed after it was recorded leaves a second row.
        const bool mesmaCaixa = mensagem == falhaEtiqueta && stringPlc == m_stringAnterior;
        if (contarCaixas && !mesmaCaixa)
            ++m_caixas;
        m_stringAnterior = stringPlc;
    }
    q.close();
    m_saida.flush();
    if (m_opcoes.caixas > 0 && m_caixas >= m_opcoes.caixas && emExecucao() && !m_pedidoParar)
        parar();
}

void ConsoleSemTela::mostrarStatus(const QString &texto)
{
    if (texto == m_ultimoStatus)
        return;
    m_ultimoStatus = texto;
    m_diagnostico << texto << '\n';
    m_diagnostico.flush();
}

void ConsoleSemTela::mostrarDiagnostico(const QString &mensagem)
{
    m_diagnostico << "monitor: " << mensagem << '\n';
    m_diagnostico.flush();
}

void ConsoleSemTela::trabalhoTerminou()
{
    imprimirNovosRegistros(m_iniciado);
    if (!emExecucao() && trabalhosAtivos() == 0)
        encerrar(m_pedidoParar ? 0 : 1);
}

void ConsoleSemTela::encerrar(int codigo)
{
    if (m_encerrado)
        return;
    m_encerrado = true;
    emit encerrado(codigo);
}
