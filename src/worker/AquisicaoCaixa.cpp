#include "AquisicaoCaixa.h"

#include "ConsoleLinha.h"
#include "EnlacesAquisicao.h"
#include "TThreadLeitura.h"
#include "base/ComoNumero.h"

#include <stdexcept>
#include <string>

using namespace aquisicao;

AquisicaoCaixa::AquisicaoCaixa(ConsoleLinha &console, QObject *parent)
    : QObject(parent), m_console(console), m_relogio([] { return core::DateTime::now(); })
{
}

AquisicaoCaixa::~AquisicaoCaixa()
{
    fechaFonte();
}

void AquisicaoCaixa::setRelogio(std::function<core::DateTime()> relogio)
{
    m_relogio = std::move(relogio);
}

Dispositivo *AquisicaoCaixa::ComPortLeitor() const
{
    return m_leitorBalanca ? m_leitorBalanca->ComPortLeitor() : nullptr;
}

Dispositivo *AquisicaoCaixa::ComPortBalanca() const
{
    return m_leitorBalanca ? m_leitorBalanca->ComPortBalanca() : nullptr;
}

net::TcpClient *AquisicaoCaixa::ssClientBalanca() const
{
    return m_leitorBalanca ? m_leitorBalanca->ssClientBalanca() : nullptr;
}

net::TcpClient *AquisicaoCaixa::ssClientAutomatizacao() const
{
    return m_aplipack ? m_aplipack->ssClientAutomatizacao() : nullptr;
}

net::TcpServer *AquisicaoCaixa::ssServerAutomatizacao() const
{
    return m_torfresma ? m_torfresma->ssServerAutomatizacao() : nullptr;
}

const SeparadorMensagens &AquisicaoCaixa::separadorAplipack() const
{
    return m_aplipack ? m_aplipack->separador() : m_semAplipack;
}

qsizetype AquisicaoCaixa::textoSemFimTorfresma() const
{
    return m_torfresma ? m_torfresma->textoSemFimTorfresma() : 0;
}

std::size_t AquisicaoCaixa::mensagensEmEspera() const
{
    if (m_aplipack)
        return m_aplipack->mensagensEmEspera();
    return m_torfresma ? m_torfresma->mensagensEmEspera() : 0;
}

int AquisicaoCaixa::MilissegundosDoDia(const core::DateTime &momento)
{
    return momento.toQDateTime().time().msecsSinceStartOfDay();
}

QString AquisicaoCaixa::CompletaComZeros(const QString &texto, int tamanho)
{
    return texto.rightJustified(tamanho, QLatin1Char('0'));
}

Dispositivo *AquisicaoCaixa::BalancaDaLista(int indice) const
{
    if (!m_leitorBalanca)
        throw std::out_of_range("List index out of bounds (" + std::to_string(indice) + ")");
    return m_leitorBalanca->BalancaDaLista(indice);
}

// ---------------------------------------------------------------------------
// Set-up and teardown (user-interface thread)

void AquisicaoCaixa::conectar(TThreadLeitura &w)
{
    descartaFonte();
    m_trabalhoAtual = &w;
    try {
        VerificarPerifericos(w);
    } catch (...) {
        // The worker is not built: nothing it opened stays open.
        fechaFonte();
        m_trabalhoAtual = nullptr;
        throw;
    }
}

void AquisicaoCaixa::desconectar(TThreadLeitura &w)
{
    w.pesagemAtiva = false;
    // An earlier worker that ends late leaves the current one's devices be.
    if (!atual(w))
        return;
    fechaFonte();
}

void AquisicaoCaixa::fechaFonte()
{
    if (m_fonte)
        m_fonte->fechar();
}

void AquisicaoCaixa::descartaFonte()
{
    fechaFonte();
    m_fonte.reset();
    m_aplipack.reset();
    m_torfresma.reset();
    m_leitorBalanca.reset();
}

void AquisicaoCaixa::VerificarPerifericos(TThreadLeitura &w)
{
    w.Q_LinhaProducao.close();
    w.Q_LinhaProducao.paramByName(QStringLiteral("id_linha_producao"))
        .setAsFloat(comoNumero(m_console.linhaAtual(QStringLiteral("id_linha_producao"))));
    w.Q_LinhaProducao.open();

    db::Query &parametros = m_console.consulta(ConsoleLinha::Consulta::Q_Parametros);
    w.vHabilitado_UE =
        parametros.active() && !parametros.isEmpty() &&
        comoNumero(parametros.fieldByName(QStringLiteral("Habilitado_UE")).value()) == 1;

    // The line "TODAS" takes the boxes of every "Aplipack" line of the plant
    // from the first one's controller.
    db::Query *todasAsLinhas = nullptr;
    if (m_console.linhaAtual(QStringLiteral("descricao")).toString() == QLatin1String("TODAS")) {
        db::Query &aplipack =
            m_console.consulta(ConsoleLinha::Consulta::Q_ValidaTodasLinhasAplipack);
        if (!aplipack.active())
            aplipack.open();
        if (!aplipack.isEmpty()) {
            w.configuracao.vEsteira = kFornecedorAplipack;
            w.configuracao.esteira = Esteira::Aplipack;
            todasAsLinhas = &aplipack;
        }
    }

    // The source is the worker's before it is set up: a set-up that fails
    // half-way still closes what it opened.
    switch (w.configuracao.esteira) {
    case Esteira::Aplipack:
        m_aplipack = std::make_shared<FonteAplipack>(m_console);
        m_fonte = w.fonteCaixa = m_aplipack;
        m_aplipack->conectar(todasAsLinhas ? *todasAsLinhas : w.Q_LinhaProducao);
        break;
    case Esteira::Torfresma:
        m_torfresma = std::make_shared<FonteTorfresma>(m_console);
        m_fonte = w.fonteCaixa = m_torfresma;
        m_torfresma->conectar(w);
        break;
    case Esteira::LeitorBalanca:
    case Esteira::Asuan:
        m_leitorBalanca = std::make_shared<FonteLeitorBalanca>(m_console, m_relogio);
        m_fonte = w.fonteCaixa = m_leitorBalanca;
        m_leitorBalanca->conectar(w);
        break;
    }
}

// ---------------------------------------------------------------------------
// The box (worker's thread)

QString AquisicaoCaixa::LeCaixa(TThreadLeitura &w)
{
    w.caixa.vERRO.clear();
    // An "Asuan" worker reads its own tags. A worker whose devices went to a
    // newer one gets nothing; it is being stopped.
    if (!w.fonteCaixa || (w.configuracao.esteira != Esteira::Asuan && !atual(w))) {
        w.pausa(kEsperaMaxima);
        return {};
    }
    return w.fonteCaixa->LeCaixa(w);
}

void AquisicaoCaixa::EnviaControlador(TThreadLeitura &w, const QString &texto)
{
    if (!w.fonteCaixa)
        throw std::runtime_error("the line has no box source to answer");
    w.fonteCaixa->EnviaControlador(w, texto);
}
