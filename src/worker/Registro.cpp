// The line's event rows in zavra_pcp.producao_automatica for boxes that were
// not recorded and for failures of the worker itself.

#include "ConsoleLinha.h"
#include "ConsultasLinha.h"
#include "ErrosProducao.h"
#include "TThreadLeitura.h"
#include "ApoioConsultas.h"
#include "platform/db/Error.h"
#include "platform/db/Transaction.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcRegistro, "producao.worker.events")

const QString kIdProducao = QStringLiteral("id_producao_automatica");

// Held rows beyond this many (a database refusing writes for a whole shift)
// are dropped oldest first; each was logged in full when it was held.
constexpr qsizetype kMaximoErrosRetidos = 1000;

core::Variant numeroOuNulo(double v, bool nulo)
{
    return nulo ? core::Variant() : core::Variant::fromDouble(v);
}

QString valor(const QList<std::pair<QString, core::Variant>> &valores, const QString &nome)
{
    for (const auto &[chave, v] : valores)
        if (chave.compare(nome, Qt::CaseInsensitive) == 0)
            return v.isNull() ? QString() : v.toString();
    return {};
}

} // namespace

double TThreadLeitura::GravaErroProducao(VarianteErro variante, const core::Variant &linha)
{
    db::Query &q = Q_InsereProducao_Automatica;
    auto param = [&q](const char *nome) -> db::Param & {
        return q.paramByName(QString::fromLatin1(nome));
    };
    param("mensagem_erro").setAsString(caixa.vERRO);
    if (variante == VarianteErro::Construcao) {
        // Only the line and the message: the rest keeps what it was bound to.
        param("id_linha_producao").setValue(linha);
    } else {
        bool ok = false;
        const double preEtiqueta = caixa.FNumeroCaixa.trimmed().toDouble(&ok);
        // Zeros are what a source reads where no pre-label was printed.
        const bool semPreEtiqueta =
            !ok || caixa.FNumeroCaixa.trimmed().isEmpty() || preEtiqueta <= 0 ||
            (variante == VarianteErro::CaixaRejeitada && caixa.vERRO == ErrosProducao::texto(4));
        param("id_linha_producao")
            .setValue(
                numeroOuNulo(produto.vLinhaProducao, variante == VarianteErro::CaixaRejeitada &&
                                                         produto.vLinhaProducao == 0));
        param("id_pre_etiqueta").setValue(numeroOuNulo(preEtiqueta, semPreEtiqueta));
        param("id_lote_entrada")
            .setValue(numeroOuNulo(caixa.vIdLoteEntrada, caixa.vIdLoteEntrada <= 0));
        param("data_producao").setValue(caixa.data_producao);
        param("string_plc").setAsString(caixa.FRetorno);
        if (variante == VarianteErro::FalhaNaEtiqueta)
            param("mensagem_erro").setAsString(ErrosProducao::texto(9992));
        if (variante == VarianteErro::CaixaRejeitada)
            param("id_tabela_pcp")
                .setValue(caixa.numero_op.isEmpty() ? core::Variant()
                                                    : core::Variant::fromString(caixa.numero_op));
    }

    ValoresErro valores;
    for (const db::Param &p : q.params())
        if (p.name().compare(kIdProducao, Qt::CaseInsensitive) != 0)
            valores.append({p.name(), p.value()});
    // What the lot rules wrote before rejecting the box (a sample taken out
    // of its lot) goes in with its row, in one commit.
    const std::function<void()> lote = variante == VarianteErro::CaixaRejeitada
                                           ? std::exchange(gravacaoLotePendente, {})
                                           : std::function<void()>();
    // Held, the row could not take the lot's writes along: the box counts
    // as one the database refused, as it would had the lot been written
    // on its own.
    auto retem = [&](const QString &motivo) {
        if (lote && !m_bancoRecusou) {
            BancoRecusouCaixa(motivo);
            for (auto &[nome, v] : valores)
                if (nome.compare(QStringLiteral("mensagem_erro"), Qt::CaseInsensitive) == 0)
                    v = core::Variant::fromString(caixa.vERRO);
        }
        RetemErro(valores, motivo);
        return 0.0;
    };
    if (m_bancoRecusou)
        return retem(QStringLiteral("o banco de dados recusou a caixa"));
    // Rows held earlier go first, so the line's events keep their order.
    if (!GravaErrosRetidos())
        return retem(QStringLiteral("registros anteriores ainda retidos"));
    try {
        return InsereErro(valores, lote);
    } catch (const db::Error &falha) {
        if (!falha.storageFault())
            throw;
        return retem(falha.message());
    }
}

double TThreadLeitura::InsereErro(const ValoresErro &valores, const std::function<void()> &antes)
{
    // The row and the sequence value it takes are one commit.
    db::Transaction transacao(ApoioConsultas::motor());
    if (antes)
        antes();
    Q_Aux.close();
    Q_Aux.setSql(ConsultasLinha::ProximaProducaoAutomatica());
    Q_Aux.open();
    const double id = Q_Aux.field(0).value().toDouble();
    db::Query &q = Q_InsereProducao_Automatica;
    for (const auto &[nome, v] : valores)
        q.paramByName(nome).setValue(v);
    q.paramByName(kIdProducao).setAsFloat(id);
    q.execSql();
    transacao.commit();
    return id;
}

void TThreadLeitura::RetemErro(const ValoresErro &valores, const QString &motivo)
{
    const QString mensagem = valor(valores, QStringLiteral("mensagem_erro"));
    const QString stringCaixa = valor(valores, QStringLiteral("string_plc"));
    qCWarning(lcRegistro).noquote()
        << QStringLiteral("error row held, the database refused it (%1): line %2, box %3, %4")
               .arg(motivo, valor(valores, QStringLiteral("id_linha_producao")), stringCaixa, mensagem);
    m_console.Monitoragem(QStringLiteral("Banco de dados indisponível - registro retido: ") +
                          mensagem + QStringLiteral(" [") + stringCaixa + QStringLiteral("] (") +
                          motivo + QLatin1Char(')'));
    if (m_errosRetidos.size() >= kMaximoErrosRetidos) {
        qCWarning(lcRegistro) << "too many held error rows: the oldest is dropped";
        m_errosRetidos.removeFirst();
    }
    m_errosRetidos.append(valores);
}

bool TThreadLeitura::GravaErrosRetidos()
{
    int gravados = 0;
    while (!m_errosRetidos.isEmpty()) {
        try {
            InsereErro(m_errosRetidos.first());
        } catch (const db::Error &falha) {
            if (falha.storageFault())
                return false;
            // A row that can never be written would hold back every later
            // one; it is in the diagnostics already.
            qCWarning(lcRegistro) << "a held error row is dropped:" << falha.what();
        }
        m_errosRetidos.removeFirst();
        ++gravados;
    }
    if (gravados > 0) {
        qCInfo(lcRegistro) << gravados << "held error rows written";
        m_console.Monitoragem(
            QStringLiteral("Banco de dados disponível - registros retidos gravados: %1").arg(gravados));
        ExecutaBotaoAtualizar();
    }
    return true;
}
