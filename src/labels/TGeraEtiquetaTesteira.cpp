#include "TGeraEtiquetaTesteira.h"

#include "CatalogoParametrosEtiqueta.h"
#include "EtiquetaZPL.h"
#include "LayoutExportacao.h"
#include "MensagemPadrao.h"
#include "NumeroCaixa.h"
#include "RegistrosEtiqueta.h"
#include "SincronizacaoInterface.h"
#include "TFixCriticalSection.h"
#include "TextoZPL.h"
#include "TrabalhosEtiqueta.h"
#include "ValidacaoEtiqueta.h"

#include "base/Utilitarios.h"
#include "platform/db/Error.h"
#include "platform/core/FormatSettings.h"
#include "platform/db/Query.h"
#include "platform/print/PrintError.h"
#include "platform/print/PrinterList.h"
#include "platform/print/Spooler.h"
#include "platform/print/TextOutput.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVariant>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

Q_LOGGING_CATEGORY(lcEtiqueta, "producao.labels.worker")

// Stops the whole job; the operator has already been told why.
class InterrupcaoEtiqueta : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const QString kQuebra = QStringLiteral("\n");

QString textoErro(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const db::Error *>(&e))
        return d->message();
    if (const auto *p = dynamic_cast<const print::Error *>(&e))
        return p->message();
    return QString::fromUtf8(e.what());
}

QString numeroSimples(double valor)
{
    return core::moduleFormat().formatFloat(valor);
}

QStringList linhasSql(const QString &texto)
{
    return texto.split(QLatin1Char('\n'));
}

void reabrir(db::Query *q)
{
    q->close();
    q->open();
}

// Removes a job file when the label's printing ends, however it ends.
class RemoverArquivoAoSair {
public:
    explicit RemoverArquivoAoSair(const QString &arquivo) : m_arquivo(arquivo) {}
    ~RemoverArquivoAoSair()
    {
        if (!m_arquivo.isEmpty() && QFileInfo::exists(m_arquivo))
            QFile::remove(m_arquivo);
    }
    RemoverArquivoAoSair(const RemoverArquivoAoSair &) = delete;
    RemoverArquivoAoSair &operator=(const RemoverArquivoAoSair &) = delete;

private:
    const QString &m_arquivo;
};

} // namespace

std::shared_ptr<ConclusaoEtiqueta> TGeraEtiquetaTesteira::CriarEtq(const TEtiqueta &etq,
                                                                   bool etqInterna)
{
    auto worker = std::make_unique<TGeraEtiquetaTesteira>(etq, etqInterna);
    std::shared_ptr<ConclusaoEtiqueta> conclusao = worker->conclusao();
    TrabalhosEtiqueta::iniciar(std::move(worker));
    return conclusao;
}

TGeraEtiquetaTesteira::TGeraEtiquetaTesteira(const TEtiqueta &etq, bool etqInterna)
    : etiqueta(etq), m_conclusao(std::make_shared<ConclusaoEtiqueta>())
{
    // The completion is shared across threads and may be released by any of
    // them, so it belongs to none; its signal still reaches receivers queued.
    m_conclusao->moveToThread(nullptr);
    if (etqInterna) {
        etiqueta.etiquetaInterna = true;
        quantidadeEtiquetasInternas = etiqueta.qtdEtiquetas;
        etiqueta.qtdEtiquetas = 1;
    } else {
        etiqueta.Q_ParametrosAdicionais = nullptr;
        etiqueta.atualizarQuantidadeEtiquetasInternasImpressas = false;
        etiqueta.etiquetaInterna = false;
    }
    dataBaseNameThread = etiqueta.dataBaseName.trimmed();
    if (dataBaseNameThread.isEmpty())
        dataBaseNameThread = QStringLiteral("data_base");
}

TGeraEtiquetaTesteira::~TGeraEtiquetaTesteira() = default;

void TGeraEtiquetaTesteira::Execute()
{
    std::unique_lock<TFixCriticalSection> trava(SecaoCriticaEtiqueta, std::defer_lock);
    try {
        if (!etiqueta.usaSpoolImpressora)
            trava.lock();
        PrepararImpressao();
        const int total = etiqueta.qtdEtiquetas;
        for (int i = 0; i < total; ++i) {
            if (m_conclusao->terminoSolicitado())
                break;
            etiqueta.iteracaoEtiquetas += 1;
            if (etiqueta.numeroCaixa.toUpper() != QLatin1String("ISENTO") &&
                (etiqueta.numeroCaixa.isEmpty() || etiqueta.iteracaoEtiquetas > 1))
                etiqueta.numeroCaixa = GerarNumeroCaixa(etiqueta, dataBaseNameThread);

            validouEtq = true;
            etiqueta.retornoValidacaoTesteira = true;
            if (etiqueta.validaTesteira)
                ValidarEtiqueta();
            if (validouEtq && etiqueta.geraLoteEntrada) {
                etiqueta.producao = 1;
                GerarLoteEntrada();
            }
            if (etiqueta.atualizaLoteAbate == 1)
                AtualizarLoteAbate();
            if (validouEtq && etiqueta.atualizaPrateleira)
                AtualizarPrateleira();
            if (validouEtq && etiqueta.imprimeTesteira) {
                if (etiqueta.seta2ViaImpressa)
                    MarcarSegundaVia();
                bool impresso = ImprimirEtiqueta(false);
                if (impresso)
                    impresso = ImprimirEtiqueta(true);
                if (!impresso && etiqueta.seta2ViaImpressa)
                    DesmarcarSegundaVia();
            }
            etiqueta.retornoValidacaoTesteira = validouEtq;
            AtualizarTela();
            if (validouEtq && (etiquetaImpressa || !etiqueta.imprimeTesteira))
                ConfirmarPesagem();
            else
                etiqueta.retornoValidacaoTesteira = etiquetaImpressa;
        }
    } catch (const InterrupcaoEtiqueta &e) {
        qCWarning(lcEtiqueta) << "label job stopped:" << e.what();
    } catch (const std::exception &e) {
        qCWarning(lcEtiqueta).noquote() << "label job ended by an error:" << textoErro(e);
    } catch (...) {
        qCWarning(lcEtiqueta) << "label job ended by an unknown error";
    }
    // The lock goes first, so that whoever sees the job done can start the next.
    if (trava.owns_lock())
        trava.unlock();
    m_conclusao->concluir();
}

void TGeraEtiquetaTesteira::PrepararImpressao()
{
    etiqueta.iteracaoEtiquetas = 0;
    if (QPointer<QObject> barra = etiqueta.BarraStatus) {
        const QString texto =
            QStringLiteral("Etiquetas : 1 de ") + QString::number(etiqueta.qtdEtiquetas);
        SincronizarComInterface([barra, texto] {
            if (!barra)
                return;
            QMetaObject::invokeMethod(barra, "clearMessage");
            QMetaObject::invokeMethod(barra, "showMessage", Q_ARG(QString, texto));
        });
    }
    if (etiqueta.qtdEtiquetas <= 0)
        etiqueta.qtdEtiquetas = 1;
    if (QPointer<QObject> barra = etiqueta.BarraProgressao) {
        const int maximo = etiqueta.qtdEtiquetas;
        SincronizarComInterface([barra, maximo] {
            if (!barra)
                return;
            barra->setProperty("maximum", maximo);
            barra->setProperty("value", 0);
        });
    }
}

void TGeraEtiquetaTesteira::AtualizarTela()
{
    if (QPointer<QObject> barra = etiqueta.BarraProgressao) {
        SincronizarComInterface([barra] {
            if (barra)
                barra->setProperty("value", barra->property("value").toInt() + 1);
        });
    }
    if (QPointer<QObject> barra = etiqueta.BarraStatus) {
        const QString texto = QStringLiteral("Etiquetas Impressas: ") +
                              QString::number(etiqueta.iteracaoEtiquetas) + QStringLiteral(" de ") +
                              QString::number(etiqueta.qtdEtiquetas);
        SincronizarComInterface([barra, texto] {
            if (barra)
                QMetaObject::invokeMethod(barra, "showMessage", Q_ARG(QString, texto));
        });
    }
    for (db::Query *q : {etiqueta.Q_Rastreabilidade, etiqueta.Q_Resumo}) {
        if (!q)
            continue;
        SincronizarComInterface([q] {
            try {
                reabrir(q);
            } catch (const std::exception &) {
                // Only a refresh of the caller's view.
            }
        });
    }
    if (db::Query *q = etiqueta.Q_BuscaPallet) {
        bool falhou = false;
        SincronizarComInterface([q, &falhou] {
            q->close();
            try {
                q->open();
            } catch (const std::exception &) {
                falhou = true;
            }
        });
        if (falhou)
            Mensagem(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20);
    }
    if (db::Query *q = etiqueta.Q_SaldoProducao) {
        SincronizarComInterface([q] {
            try {
                QString produto;
                if (q->active() && !q->isEmpty())
                    produto = q->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString();
                reabrir(q);
                if (!produto.isEmpty()) {
                    for (int row = 0; row < q->recordCount(); ++row) {
                        q->moveTo(row);
                        if (q->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString() == produto)
                            break;
                    }
                }
                if (q->isEmpty())
                    q->close();
            } catch (const std::exception &) {
                // Only a refresh of the caller's view.
            }
        });
    }
}

void TGeraEtiquetaTesteira::ConfirmarPesagem()
{
    QPointer<QObject> painel = etiqueta.pnlConfirmaPesagem;
    if (!painel)
        return;
    SincronizarComInterface([painel] {
        if (!painel)
            return;
        painel->setProperty("visible", true);
        QMetaObject::invokeMethod(painel, "repaint");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    SincronizarComInterface([painel] {
        if (painel)
            painel->setProperty("visible", false);
    });
}

void TGeraEtiquetaTesteira::MostrarMensagem()
{
    MostrarMensagemPadrao(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
}

void TGeraEtiquetaTesteira::Mensagem(const QString &texto, qint32 tamanhoFonte, bool som)
{
    mensagemSincronizada = texto;
    tamanhoFonteMsg = tamanhoFonte;
    disparaSomErro = som;
    MostrarMensagem();
}

bool TGeraEtiquetaTesteira::ImprimirEtiqueta(bool secundaria)
{
    const double secundario = etiqueta.idLayoutImpressaoSecundaria;
    if (secundaria && std::trunc(secundario) < 1)
        return true;
    const double chave = secundaria ? secundario : etiqueta.idLayoutImpressao;

    db::Query layout(dataBaseNameThread);
    layout.setSql(QStringList{
        QStringLiteral("SELECT /*PRG #8214*/ L.ID_LAYOUT_EXP, L.DESCRICAO, L.PREFIXO, L.EXTENSAO,"),
        QStringLiteral(
            "       L.TIPO, L.ID_IDIOMA, L.SQL, L.ATIVO, NVL(L.NOVO_LAYOUT, 0) NOVO_LAYOUT"),
        QStringLiteral("  FROM ZAVRA_VEN.LAYOUT_EXP L"),
        QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT")});
    layout.paramByName(QStringLiteral("ID_LAYOUT")).setAsFloat(chave);
    layout.open();
    if (layout.isEmpty()) {
        Mensagem(QStringLiteral("Verifique a existência do Layout Informado(") +
                     numeroSimples(chave) + QStringLiteral(")!"),
                 20);
        throw InterrupcaoEtiqueta("layout not found");
    }
    const QString sqlLayout = layout.fieldByName(QStringLiteral("SQL")).asString();
    if (layout.fieldByName(QStringLiteral("NOVO_LAYOUT")).asFloat() == 1) {
        etiquetaImpressa = ImprimirModelo(chave, sqlLayout);
        return etiquetaImpressa;
    }
    const core::Variant ativo = layout.fieldByName(QStringLiteral("ATIVO")).value();
    etiquetaImpressa = ImprimirExportacao(
        chave, layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asString(),
        layout.fieldByName(QStringLiteral("DESCRICAO")).asString(), sqlLayout,
        ativo.isNull() ? 1 : layout.fieldByName(QStringLiteral("ATIVO")).asFloat());
    return etiquetaImpressa;
}

bool TGeraEtiquetaTesteira::ImprimirModelo(double chave, const QString &sqlLayout)
{
    QList<QPair<QString, QString>> adicionais;
    if (etiqueta.etiquetaInterna && etiqueta.Q_ParametrosAdicionais) {
        db::Query *q = etiqueta.Q_ParametrosAdicionais;
        SincronizarComInterface([q, &adicionais] {
            if (!q->active())
                return;
            for (q->first(); !q->eof(); q->next())
                adicionais.append({q->fieldByName(QStringLiteral("parametro")).asString(),
                                   q->fieldByName(QStringLiteral("valor")).asString()});
        });
    }
    try {
        const std::unique_ptr<TParametrosEtiquetaList> parametros =
            ColetarParametrosModelo(etiqueta, quantidadeEtiquetasInternas, sqlLayout, adicionais);
        return parametros->ImprimirEtiquetaZPL(etiqueta.portaImpressora, etiqueta.sqlFixaImpressao,
                                               QString(), chave);
    } catch (const std::exception &e) {
        Mensagem(textoErro(e), 20);
        return false;
    }
}

bool TGeraEtiquetaTesteira::ImprimirExportacao(double chave, const QString &idLayout,
                                               const QString &descricao, const QString &sqlLayout,
                                               double ativo)
{
    namespace lx = layout_exportacao;
    bool impresso = false;
    bool arquivoEscrito = false;
    QString arquivo;
    // A finishing step that fails (the use stamp, a cancellation) must not
    // leave the job file behind either.
    const RemoverArquivoAoSair remover(arquivo);
    Impressaodll = false;
    try {
        arquivo = lx::nomeArquivoImpressao(lx::pastaArquivosImpressao(), etiqueta.numeroCaixa,
                                           QDateTime::currentDateTime());
        if (arquivo.isEmpty())
            throw db::Error(
                QStringLiteral("Não há nome livre para o arquivo de impressão da caixa ") +
                etiqueta.numeroCaixa + QStringLiteral("."));
        if (ativo == 0) {
            Mensagem(QStringLiteral("O Layout Informado(") + numeroSimples(chave) +
                         QStringLiteral(") encontra-se inativo! Por favor, verifique!"),
                     20);
            throw db::Error(QStringLiteral("Operação abortada."));
        }

        const bool usaFixa = !etiqueta.sqlFixaImpressao.trimmed().isEmpty();
        db::Query dados(dataBaseNameThread);
        dados.setSql(linhasSql(usaFixa ? etiqueta.sqlFixaImpressao : sqlLayout));
        VincularParametrosExportacao(dados, etiqueta);
        dados.open();
        QHash<QString, db::FieldType> tipos;
        for (int i = 0; i < dados.fieldCount(); ++i)
            tipos.insert(dados.fieldNames().at(i).toUpper(), dados.field(i).dataType());

        db::Query campos(dataBaseNameThread);
        campos.setSql(QStringList{
            QStringLiteral("SELECT /*PRG #8214*/ r.ordem ordem_registro, l.ID_LAYOUT_EXP_CAMPO,"),
            QStringLiteral(
                "       l.ID_LAYOUT_EXP_REGISTRO, l.ORDEM, l.TIPO, l.FORMATO, l.TAMANHO,"),
            QStringLiteral("       l.CONTEUDO, l.NOME, l.ELIMINA_ESPACO_VAZIO, r.FIXO"),
            QStringLiteral("  FROM ZAVRA_VEN.LAYOUT_EXP_CAMPO l"),
            QStringLiteral("  JOIN zavra_ven.layout_exp_registro r"),
            QStringLiteral("    ON r.id_layout_exp_registro = l.id_layout_exp_registro"),
            QStringLiteral(" WHERE r.id_layout_exp = :id_layout_exp"),
            QStringLiteral(" ORDER BY r.ordem, l.ordem")});
        campos.paramByName(QStringLiteral("id_layout_exp")).setAsFloat(chave);
        campos.open();
        QString selecao;
        QList<bool> variaveis;
        for (campos.first(); !campos.eof(); campos.next()) {
            lx::CampoLayout c;
            c.ordemRegistro = campos.fieldByName(QStringLiteral("ordem_registro")).value();
            c.tipo = campos.fieldByName(QStringLiteral("TIPO")).asString();
            c.formato = campos.fieldByName(QStringLiteral("FORMATO")).asString();
            c.tamanho = campos.fieldByName(QStringLiteral("TAMANHO")).asString();
            c.conteudo = campos.fieldByName(QStringLiteral("CONTEUDO")).asString();
            c.eliminaEspacoVazio =
                campos.fieldByName(QStringLiteral("ELIMINA_ESPACO_VAZIO")).value();
            c.fixo = campos.fieldByName(QStringLiteral("FIXO")).value();
            if (c.tipo == QLatin1String("U"))
                Impressaodll = true;
            const bool variavel = lx::ehVariavel(c);
            const QString expressao =
                lx::MontarCampoLayout(c, tipos.value(c.conteudo.toUpper(), db::FieldType::Unknown));
            if (expressao.isEmpty())
                continue;
            selecao += selecao.isEmpty() ? QStringLiteral("SELECT ") + expressao
                                         : QStringLiteral(", \r") + expressao;
            variaveis.append(variavel);
        }
        const QString textoDados = usaFixa ? etiqueta.sqlFixaImpressao.trimmed() : sqlLayout;
        const QString comando =
            selecao.isEmpty()
                ? QStringLiteral("SELECT NULL LINHA FROM (") + textoDados + QStringLiteral(")")
                : selecao + QStringLiteral("   FROM (") + textoDados + QStringLiteral(")");

        db::Query exportacao(dataBaseNameThread);
        exportacao.setSql(comando);
        for (db::Param &p : exportacao.params())
            if (db::Param *origem = dados.findParam(p.name()))
                p.setValue(origem->value());
        exportacao.open();

        if (exportacao.isEmpty()) {
            QString mensagem =
                QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (") +
                numeroSimples(chave) + QStringLiteral(") ! Parametros: ");
            for (const db::Param &p : dados.params())
                mensagem += p.name() + QStringLiteral(" = ") + p.value().toString() + kQuebra;
            mensagem +=
                QStringLiteral("Total parametros: ") + QString::number(dados.params().size());
            CancelarEtiqueta(QStringLiteral("02-") + mensagem);
            Mensagem(mensagem, 20);
        } else {
            const QStringList nomes = lx::nomesUnicos(exportacao.fieldNames());
            // Constants are layout text and may hold commands; the values
            // of the columns are data.
            auto ehValor = [&](qsizetype i) { return i < variaveis.size() && variaveis.at(i); };
            TextoZPL texto;
            if (Impressaodll) {
                for (exportacao.first(); !exportacao.eof(); exportacao.next()) {
                    for (int i = 0; i < nomes.size(); ++i) {
                        QString valor = exportacao.field(i).value().toString();
                        if (nomes.at(i).contains(QLatin1String("UNICODE")))
                            valor = HexParaTexto(valor);
                        if (ehValor(i))
                            texto.acrescentarValor(valor);
                        else
                            texto.acrescentarModelo(valor);
                    }
                }
                EnviarTextoPorta(texto.texto(), etiqueta.portaImpressora);
                impresso = true;
            } else {
                QFile saida(arquivo);
                if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    throw db::Error(saida.errorString());
                QList<bool> deValor;
                for (int i = 0; i < nomes.size(); ++i)
                    deValor.append(ehValor(i));
                for (exportacao.first(); !exportacao.eof(); exportacao.next()) {
                    QStringList valores;
                    for (int i = 0; i < nomes.size(); ++i)
                        valores.append(exportacao.field(i).value().toString());
                    lx::acrescentarLinhas(nomes, valores, deValor, texto);
                }
                const QByteArray bytes =
                    QStringEncoder(QStringConverter::System).encode(texto.texto());
                if (saida.write(bytes) != bytes.size())
                    throw db::Error(saida.errorString());
                arquivoEscrito = true;
                saida.close();
                if (saida.error() != QFileDevice::NoError)
                    throw db::Error(saida.errorString());
                impresso = true;
            }
        }
    } catch (const InterrupcaoEtiqueta &) {
        throw;
    } catch (const std::exception &e) {
        impresso = false;
        const QString mensagem =
            QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !") +
            kQuebra + idLayout + QStringLiteral(" - ") + descricao + QStringLiteral("!") + kQuebra +
            kQuebra + textoErro(e);
        Mensagem(mensagem, 9);
        CancelarEtiqueta(QStringLiteral("03-") + mensagem);
    }

    if (chave != 0)
        SetarDataUtilizacaoLayout(dataBaseNameThread, chave);
    if (etiqueta.setaImpressaoClassificacaoFinalRastreabilidade &&
        !etiqueta.cracha.trimmed().isEmpty())
        AtualizarRegistroAbate();
    if (!Impressaodll) {
        if (arquivoEscrito) {
            const int retorno = etiqueta.usaSpoolImpressora
                                    ? EnviarArquivoSpool(arquivo, QString())
                                    : EnviarArquivoPorta(arquivo, etiqueta.portaImpressora);
            impresso = retorno == 0;
        } else {
            impresso = false;
        }
        if (!impresso)
            CancelarEtiqueta(QStringLiteral("04-Falha na impressão"));
    }
    Impressaodll = false;
    etiquetaImpressa = impresso;
    return impresso;
}

void TGeraEtiquetaTesteira::CancelarEtiqueta(const QString &motivo)
{
    if (etiqueta.atualizaPrateleira) {
        db::Query q(dataBaseNameThread);
        q.setSql(QStringList{QStringLiteral("update /*PRG #8214*/ zavra_pcp.item_prateleira"),
                             QStringLiteral("   set id_lote_entrada = null"),
                             QStringLiteral(" where id_lote_entrada = :id_lote_entrada")});
        q.paramByName(QStringLiteral("id_lote_entrada")).setValue(etiqueta.idLoteEntradaGerado);
        q.execSql();
    }
    if (etiqueta.geraLoteEntrada) {
        db::Query q(dataBaseNameThread);
        q.setSql(QStringList{
            QStringLiteral("begin"),
            QStringLiteral("  zavra_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 1;"),
            QStringLiteral("  zavra_pcp.pkg_lote_entrada.v_motivo_nao_impressao ::= :motivo;"),
            QStringLiteral(
                "  delete zavra_pcp.lote_entrada where id_lote_entrada = :id_lote_entrada;"),
            QStringLiteral("  zavra_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 0;"),
            QStringLiteral("end;")});
        q.paramByName(QStringLiteral("motivo")).setAsString(motivo);
        q.paramByName(QStringLiteral("id_lote_entrada")).setValue(etiqueta.idLoteEntradaGerado);
        try {
            q.execSql();
        } catch (const std::exception &) {
            // The block's own work is rolled back, the package flag is not.
            db::Query reset(dataBaseNameThread);
            reset.setSql(QStringList{
                QStringLiteral("begin"),
                QStringLiteral("  zavra_pcp.pkg_lote_entrada.v_cancelando_impressao ::= 0;"),
                QStringLiteral("end;")});
            reset.execSql();
            throw;
        }
    }
    if (etiqueta.reprocessamento == 1) {
        db::Query q(dataBaseNameThread);
        q.setSql(QStringList{
            QStringLiteral("begin"),
            QStringLiteral(
                "  update ZAVRA_PCP.LOTE_ENTRADA set REPROCESSAMENTO = 0, CANCELADO = 0"),
            QStringLiteral("   where ID_LOTE_ENTRADA = :id_lote_entrada;"),
            QStringLiteral("  delete zavra_pcp.conta_corrente_lote"),
            QStringLiteral("   where id_conta_corrente_lote ="),
            QStringLiteral("         (select max(c.id_conta_corrente_lote)"),
            QStringLiteral("            from zavra_pcp.conta_corrente_lote c"),
            QStringLiteral("           where c.id_lote_entrada = :id_lote_entrada"),
            QStringLiteral("             and c.data_criacao between trunc(SYSDATE)"),
            QStringLiteral("                                    and trunc(SYSDATE) + 0.99999);"),
            QStringLiteral("end;")});
        q.paramByName(QStringLiteral("id_lote_entrada")).setValue(etiqueta.idLoteAnteriorRep);
        q.execSql();
    }
    // Each block above commits as it ends on the embedded engine.
}

int TGeraEtiquetaTesteira::EnviarArquivoPorta(const QString &arquivo, const QString &porta)
{
    disparaSomErro = false;
    if (!QFileInfo::exists(arquivo)) {
        disparaSomErro = true;
        return 1;
    }
    try {
        QByteArray conteudo;
        QFile entrada(arquivo);
        if (!entrada.open(QIODevice::ReadOnly)) {
            Mensagem(QStringLiteral("Problemas ao acessar o arquivo de impressão \"") + arquivo +
                         QStringLiteral("\"!"),
                     20);
        } else {
            conteudo = entrada.readAll();
            if (entrada.error() != QFileDevice::NoError)
                Mensagem(QStringLiteral("Problemas ao ler o arquivo de impressão \"") + arquivo +
                             QStringLiteral("\"!"),
                         20);
        }
        // The job goes out as one line.
        QString texto = QStringDecoder(QStringConverter::System).decode(conteudo);
        texto.remove(QLatin1Char('\r'));
        texto.remove(QLatin1Char('\n'));

        if (!texto.isEmpty()) {
            if (porta.toUpper() == QLatin1String("GENERIC")) {
                EnviarTextoImpressora(porta, texto);
            } else {
                print::TextOutput saida =
                    porta == QLatin1String("TSPRN") || porta == QLatin1String("PRN")
                        ? print::TextOutput::defaultPrinterText(QFileInfo(arquivo).fileName())
                        : print::TextOutput::printer(porta, QFileInfo(arquivo).fileName());
                bool aberta = true;
                try {
                    saida.open();
                } catch (const print::Error &) {
                    aberta = false;
                    Mensagem(QStringLiteral("Problemas ao abrir a porta ") + porta +
                                 QStringLiteral(" da impressora !"),
                             20);
                }
                if (aberta) {
                    try {
                        saida.write(QStringEncoder(QStringConverter::System).encode(texto) +
                                    QByteArrayLiteral("\r\n"));
                    } catch (const print::Error &) {
                        Mensagem(QStringLiteral("Problemas ao enviar dados para a impressora !"),
                                 20);
                    }
                    try {
                        saida.close();
                    } catch (const print::Error &) {
                        Mensagem(QStringLiteral("Problemas ao fechar a conexão com a impressora !"),
                                 20);
                    }
                }
            }
        }
    } catch (const std::exception &) {
        Mensagem(QStringLiteral("Problemas ao abrir conexão com a porta ") + porta +
                     QStringLiteral(" da impressora !"),
                 20);
    }
    return disparaSomErro ? 1 : 0;
}

int TGeraEtiquetaTesteira::EnviarArquivoSpool(const QString &arquivo, const QString &impressora)
{
    const QString nome =
        impressora.isEmpty() ? print::PrinterList::instance().current() : impressora;
    print::Spooler spooler;
    auto falha = [this](const QString &texto, int codigo) {
        const int c = codigo != 0 ? codigo : 1;
        Mensagem(texto + kQuebra + kQuebra + QStringLiteral("Código Técnico do Erro => ") +
                     QString::number(c),
                 9);
        return c;
    };
    if (nome.isEmpty() || !spooler.hasPrinter(nome)) {
        Mensagem(
            QStringLiteral("Impressora Padrão não localizada !") + kQuebra +
                QStringLiteral("Caso não exista impressora Padrão Instale uma ou use impressão "
                               "diretamente para porta da Impressora selecionando por exemplo a "
                               "porta \"LPT1\"!"),
            9);
        return spooler.lastError() != 0 ? spooler.lastError() : 1;
    }
    const QString documento = QFileInfo(arquivo).fileName();
    const int job = spooler.createJob(nome, documento);
    if (job == 0)
        return falha(QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!"),
                     spooler.lastError());

    QFile entrada(arquivo);
    bool transferido = entrada.open(QIODevice::ReadOnly) &&
                       spooler.startDocument(nome, job, documento, print::Spooler::kRawFormat);
    while (transferido && !entrada.atEnd()) {
        const QByteArray bloco = entrada.read(64 * 1024);
        transferido = entrada.error() == QFileDevice::NoError && spooler.write(bloco);
    }
    if (!transferido) {
        const int codigo =
            spooler.lastError() != 0 ? spooler.lastError() : static_cast<int>(entrada.error());
        spooler.cancelJob(nome, job);
        return falha(
            QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!"),
            codigo);
    }
    if (!spooler.finishDocument(nome))
        return falha(QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!"),
                     spooler.lastError());
    return 0;
}

void TGeraEtiquetaTesteira::ValidarEtiqueta()
{
    ValidacaoEtiqueta validacao(
        etiqueta, dataBaseNameThread,
        [this](const QString &texto, qint32 tamanhoFonte) { Mensagem(texto, tamanhoFonte); });
    validouEtq = validacao.ValidarEtiqueta();
}

// A box that could not be recorded in full must not be printed: whatever
// was written goes again and the job stops.
void TGeraEtiquetaTesteira::GerarLoteEntrada()
{
    try {
        RegistrosEtiqueta(etiqueta, dataBaseNameThread).GerarLoteEntrada();
    } catch (const std::exception &e) {
        const QString mensagem =
            QStringLiteral("Problemas ao gerar Etiqueta Testeira! ") + kQuebra + textoErro(e);
        Mensagem(mensagem, 12);
        CancelarEtiqueta(QStringLiteral("05-") + mensagem);
        throw InterrupcaoEtiqueta("box record failed");
    }
}

void TGeraEtiquetaTesteira::AtualizarLoteAbate()
{
    if (!validouEtq)
        return;
    try {
        RegistrosEtiqueta(etiqueta, dataBaseNameThread).AtualizarLoteAbate();
    } catch (const std::exception &e) {
        const QString mensagem =
            QStringLiteral("Problemas ao gerar Etiqueta Testeira! ") + kQuebra + textoErro(e);
        Mensagem(mensagem, 12);
        CancelarEtiqueta(QStringLiteral("06-") + mensagem);
        throw InterrupcaoEtiqueta("slaughter-lot shares failed");
    }
}

// A box without a shelf slot is still a box: the label goes on.
void TGeraEtiquetaTesteira::AtualizarPrateleira()
{
    try {
        RegistrosEtiqueta(etiqueta, dataBaseNameThread).AtualizarPrateleira();
    } catch (const std::exception &e) {
        CancelarEtiqueta(QStringLiteral("01-") + textoErro(e));
    }
}

void TGeraEtiquetaTesteira::MarcarSegundaVia()
{
    RegistrosEtiqueta(etiqueta, dataBaseNameThread).MarcarSegundaVia();
}

void TGeraEtiquetaTesteira::DesmarcarSegundaVia()
{
    RegistrosEtiqueta(etiqueta, dataBaseNameThread).DesmarcarSegundaVia();
}

void TGeraEtiquetaTesteira::AtualizarRegistroAbate()
{
    RegistrosEtiqueta(etiqueta, dataBaseNameThread).AtualizarRegistroAbate();
}
