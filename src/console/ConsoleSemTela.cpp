#include "ConsoleSemTela.h"

#include "console/ConsoleStatements.h"
#include "platform/db/FormatSettings.h"
#include "worker/ErrosProducao.h"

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

ConsoleSemTela::ConsoleSemTela(const Opcoes &opcoes, QIODevice &saida, QIODevice &diagnostico,
                               EtapasCaixa *etapas, QObject *parent)
    : QObject(parent), NucleoConsole(etapas), m_opcoes(opcoes), m_saida(&saida),
      m_diagnostico(&diagnostico), m_registros(QStringLiteral("Data_Base"))
{
    setObjectName(QStringLiteral("ConsoleSemTela"));
    m_registros.setSql(ConsoleStatements::RegistrosDaLinha());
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
    if (!inicioHabilitado())
        throw std::runtime_error("the line cannot start without a production date");

    db::Query ultimo(QStringLiteral("Data_Base"));
    ultimo.setSql(ConsoleStatements::UltimoRegistro());
    ultimo.open();
    m_ultimo = ultimo.field(0).asFloat();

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
    db::Query &q = m_registros;
    q.close();
    q.paramByName(QStringLiteral("ultimo")).setAsFloat(m_ultimo);
    q.paramByName(QStringLiteral("id_linha_producao")).setAsFloat(m_opcoes.linha);
    q.open();
    const db::FormatSettings &formato = db::moduleFormat();
    const QString padraoDataHora =
        formato.shortDateFormat + QLatin1Char(' ') + formato.longTimeFormat;
    const QString &falhaEtiqueta = ErrosProducao::texto(9992);
    for (q.first(); !q.eof(); q.next()) {
        const db::Field criacao = q.fieldByName(QStringLiteral("data_criacao"));
        const QString stringPlc = q.fieldByName(QStringLiteral("string_plc")).asString();
        const QString mensagem = q.fieldByName(QStringLiteral("mensagem_erro")).asString();
        m_saida << (criacao.isNull()
                        ? QString()
                        : db::formatDelphiDateTime(padraoDataHora, criacao.asDateTime()))
                << '\t' << campo(q.fieldByName(QStringLiteral("id_pre_etiqueta")).asString())
                << '\t' << campo(stringPlc) << '\t' << campo(mensagem) << '\n';
        // A box whose label failed after it was recorded leaves a second row.
        const bool mesmaCaixa = mensagem == falhaEtiqueta && stringPlc == m_stringAnterior;
        if (contarCaixas && !mesmaCaixa)
            ++m_caixas;
        m_stringAnterior = stringPlc;
        m_ultimo = q.fieldByName(QStringLiteral("id_producao_automatica")).asFloat();
    }
    q.close();
    m_saida.flush();
    if (m_opcoes.caixas > 0 && m_caixas >= m_opcoes.caixas && emExecucao() && !m_pedidoParar)
        parar();
}

void ConsoleSemTela::mostrarStatus(const QString &texto)
{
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
