#include "FonteAsuan.h"

#include "ConsoleLinha.h"
#include "EnlacesAquisicao.h"
#include "ErrosProducao.h"
#include "TagsAsuan.h"
#include "platform/tags/Client.h"
#include "platform/tags/Library.h"
#include "platform/ui/OperatorDialogs.h"

#include <QLoggingCategory>

#include <cmath>
#include <stdexcept>

namespace {

Q_LOGGING_CATEGORY(lcTrabalho, "producao.worker")

// The library is loaded once and stays loaded, shared by every worker.
std::shared_ptr<tags::Client> bibliotecaPadrao()
{
    static std::mutex mutex;
    static std::shared_ptr<tags::Client> biblioteca;
    const std::lock_guard trava(mutex);
    if (!biblioteca)
        biblioteca = std::make_shared<tags::Library>(tags::Library::defaultPath());
    return biblioteca;
}

} // namespace

FonteAsuan::FonteAsuan(TThreadLeitura &w) : m_w(w) {}

void FonteAsuan::FalhaDeConfiguracao(const QString &erro, const core::Variant &linha)
{
    m_w.caixa.vERRO = erro;
    m_w.console().vErroThread = true;
    m_w.console().vReiniciaThread = false;
    m_w.GravaErroProducao(TThreadLeitura::VarianteErro::Construcao, linha);
}

void FonteAsuan::ConfiguraTags(const TThreadLeitura::CarregaBibliotecaTags &carregaTags)
{
    m_w.configuracao.QtdeTagLeitura = 31;
    const core::Variant linhaDoConsole =
        m_w.console().linhaAtual(QStringLiteral("id_linha_producao"));
    try {
        m_w.bibliotecaTags = carregaTags ? carregaTags() : bibliotecaPadrao();
        db::Query &plc = m_w.console().consulta(ConsoleLinha::Consulta::Q_ParametrosPLC);
        plc.close();
        plc.paramByName(QStringLiteral("codigo_empresa"))
            .setAsFloat(m_w.console().linhaAtual(QStringLiteral("codigo_empresa")).toDouble());
        plc.paramByName(QStringLiteral("estacao")).setAsString(m_w.console().estacao());
        plc.open();
        m_w.configuracao.TagServer = plc.fieldByName(QStringLiteral("PLC_TAG_SERVER")).asString();
        m_w.configuracao.TagIdent =
            plc.fieldByName(QStringLiteral("PLC_TAG_IDENTIFICADOR")).asString();
        m_w.configuracao.TagRead = plc.fieldByName(QStringLiteral("PLC_TAG_READ_ITEM1")).asString();
        m_w.configuracao.TagWrite =
            plc.fieldByName(QStringLiteral("PLC_TAG_WRITE_ITEM1")).asString();
    } catch (const std::exception &e) {
        qCWarning(lcTrabalho) << "tag set-up:" << e.what();
        FalhaDeConfiguracao(ErrosProducao::texto(9994), linhaDoConsole);
    }
    // Without the library there is nothing to connect or register; the one
    // failure above says so.
    if (!m_w.bibliotecaTags)
        return;
    ConectaServidorTags(m_w.configuracao.TagServer);
    if (m_w.myconnectionhandle == tags::Client::kFailed)
        return;
    AdicionaTag(m_w.configuracao.TagWrite, kItemTagEscrita);
    AdicionaTag(m_w.configuracao.TagIdent, kItemTagIdentificador);
    // Every read tag must be one the controller offers: a map with another
    // number of read tags cannot carry the box string.
    for (int i = 0; i <= m_w.configuracao.QtdeTagLeitura; ++i) {
        const QString nome =
            m_w.configuracao.TagRead + QLatin1Char('[') + QString::number(i) + QLatin1Char(']');
        if (!m_w.myitemlist.contains(nome)) {
            qCWarning(lcTrabalho) << "the controller does not offer" << nome;
            FalhaDeConfiguracao(ErrosProducao::texto(9993), linhaDoConsole);
            break;
        }
        AdicionaTag(nome, i);
    }
}

void FonteAsuan::ConectaServidorTags(const QString &servidor)
{
    try {
        m_w.myconnectionhandle = m_w.bibliotecaTags->connect(QString(), servidor.left(100), true);
        m_w.mygrouphandle = m_w.bibliotecaTags->addGroup(m_w.myconnectionhandle, QString(), 0, 0);
        m_w.myitemlist.clear();
        const int n = qMin(m_w.bibliotecaTags->itemCount(m_w.myconnectionhandle), 100);
        for (int i = 0; i < n; ++i)
            m_w.myitemlist.append(
                m_w.bibliotecaTags->itemName(m_w.myconnectionhandle, i).value_or(QString()));
        if (m_w.myconnectionhandle == tags::Client::kFailed) {
            ui::warning(ui::kWarningCaption, ErrosProducao::texto(9995));
            m_w.console().pararLinha();
            throw std::runtime_error("tag server refused the connection");
        }
    } catch (const std::exception &e) {
        qCWarning(lcTrabalho) << "tag server" << servidor << e.what();
        m_w.myconnectionhandle = tags::Client::kFailed;
        m_w.caixa.vERRO = ErrosProducao::texto(9995);
        m_w.console().vErroThread = true;
        m_w.console().vReiniciaThread = false;
    }
}

void FonteAsuan::AdicionaTag(const QString &nome, int item)
{
    if ((item < 0 || item >= kItensTagDados) && item != kItemTagEscrita &&
        item != kItemTagIdentificador)
        return;
    ++m_w.mynumselecteditems;
    const int handle =
        m_w.bibliotecaTags->addItem(m_w.myconnectionhandle, m_w.mygrouphandle, nome.left(100));
    if (handle == tags::Client::kFailed) {
        qCWarning(lcTrabalho) << "tag" << nome << "could not be registered";
        FalhaDeConfiguracao(ErrosProducao::texto(9996),
                            core::Variant::fromInt(m_w.produto.vLinhaProducao));
        return;
    }
    m_w.itensRegistrados.append({item, handle});
}

void FonteAsuan::FechaTags()
{
    const int conexao = m_w.myconnectionhandle;
    if (conexao == tags::Client::kFailed || !m_w.bibliotecaTags)
        return;
    for (const TThreadLeitura::ItemRegistrado &r : std::as_const(m_w.itensRegistrados))
        m_w.bibliotecaTags->removeItem(conexao, m_w.mygrouphandle, r.handle);
    m_w.bibliotecaTags->removeGroup(conexao, m_w.mygrouphandle);
    m_w.bibliotecaTags->disconnect(conexao);
    m_w.itensRegistrados.clear();
    m_w.mynumselecteditems = 0;
    m_w.myconnectionhandle = tags::Client::kFailed;
}

bool FonteAsuan::EscreveTag(int item, const QString &texto)
{
    if (!m_w.bibliotecaTags)
        return true;
    const int conexao = m_w.myconnectionhandle;
    bool escrito = true;
    for (const TThreadLeitura::ItemRegistrado &r : std::as_const(m_w.itensRegistrados)) {
        if (r.item == item && !m_w.bibliotecaTags->writeItem(conexao, m_w.mygrouphandle, r.handle,
                                                             core::Variant::fromString(texto))) {
            qCWarning(lcTrabalho) << "tag item" << item << "not written:" << texto;
            escrito = false;
        }
    }
    return escrito;
}

core::Variant FonteAsuan::leTag(int item) const
{
    if (!m_w.bibliotecaTags)
        throw std::runtime_error("no tag library");
    int handle = tags::Client::kFailed;
    for (const TThreadLeitura::ItemRegistrado &r : m_w.itensRegistrados)
        if (r.item == item) {
            handle = r.handle;
            break;
        }
    if (handle == tags::Client::kFailed)
        throw std::runtime_error("tag item not registered");
    const tags::Client::Reading leitura =
        m_w.bibliotecaTags->readItem(m_w.myconnectionhandle, m_w.mygrouphandle, handle);
    if (!leitura.ok)
        throw std::runtime_error("tag item not read");
    return leitura.value;
}

QString FonteAsuan::LeCaixa(TThreadLeitura &w)
{
    QString flag;
    try {
        flag = leTag(kItemTagIdentificador).toString();
    } catch (const std::exception &e) {
        qCDebug(lcAquisicao) << "identifier tag:" << e.what();
        w.caixa.vERRO = ErrosProducao::texto(9996);
        return {};
    }
    w.console().Monitoragem(QStringLiteral("GetValue Posições 0 - 31"));
    if (flag != QLatin1String("1")) {
        // The controller has no box yet: look again shortly.
        w.pausa(kIntervaloTags);
        return {};
    }

    // Items past the end of the box string hold 0.
    QString caixa;
    bool fim = false;
    try {
        for (int i = 0; i < kItensTagDados; ++i) {
            const double codigo = leTag(i).toDouble();
            if (codigo == 0) {
                fim = true;
            } else if (!fim) {
                if (codigo < 1 || codigo > 0xFFFF || codigo != std::floor(codigo))
                    throw std::runtime_error("tag value is no character code");
                caixa += QChar(static_cast<char16_t>(codigo));
            }
        }
    } catch (const std::exception &e) {
        qCDebug(lcAquisicao) << "data tags:" << e.what();
        // The stop closed the tags under this read: the box stays with the
        // controller, whose flag still says it is there.
        if (w.Terminated())
            return {};
        w.caixa.vERRO = ErrosProducao::texto(9997);
        return caixa;
    }
    if (caixa == w.FStringAnterior) {
        w.pausa(kIntervaloTags);
        return {};
    }
    return caixa;
}
