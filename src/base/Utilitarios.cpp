#include "Utilitarios.h"

#include "NomeConexao.h"
#include "platform/db/Database.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "platform/db/SqlText.h"
#include "platform/db/Transaction.h"

#include <QHostInfo>
#include <QMutex>


namespace {

struct Environment {
    QMutex mutex;
    std::function<std::optional<QString>()> clientName;
    std::function<QString()> computerName;
};

Environment &environment()
{
    static Environment env;
    return env;
}

std::optional<QString> systemClientName()
{
    if (!qEnvironmentVariableIsSet("ClientName"))
        return std::nullopt;
    return qEnvironmentVariable("ClientName");
}

QString systemComputerName()
{
    // The name is read into a 16-character buffer: at most 15 characters.
    return QHostInfo::localHostName().section(QLatin1Char('.'), 0, 0).left(15);
}

} // namespace

const core::FormatSettings &FormatoServidor()
{
    static const core::FormatSettings formato{QLatin1Char(','), QLatin1Char('.'), QStringLiteral("dd/mm/yyyy"),
                                            QStringLiteral("hh:nn:ss")};
    return formato;
}

void setEnvironmentForTests(std::function<std::optional<QString>()> clientName,
                            std::function<QString()> computerName)
{
    Environment &env = environment();
    QMutexLocker lock(&env.mutex);
    env.clientName = std::move(clientName);
    env.computerName = std::move(computerName);
}

core::DateTime DataHoraServidor()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    q.open();
    return q.fieldByName(QStringLiteral("Data")).asDateTime();
}

QString NomeEstacao()
{
    std::optional<QString> client;
    QString computer;
    {
        Environment &env = environment();
        QMutexLocker lock(&env.mutex);
        client = env.clientName ? env.clientName() : systemClientName();
        computer = env.computerName ? env.computerName() : systemComputerName();
    }
    const QString value = client.value_or(QString());
    const QString trimmed = value.trimmed();
    const bool useComputer = trimmed.isEmpty() || value == QLatin1String("Console")
        || value == QLatin1String("MS Sans Serif") || value.size() < 4
        || value.contains(QLatin1Char('?')) || value.contains(QChar(0xFF));
    return (useComputer ? computer : value).toUpper();
}

double ProximoSequencial(const QString &sequencia)
{
    const QString name = sequencia.trimmed();
    try {
        db::Query q(kDataBase);
        auto monta = [&name] {
            return QStringList{QStringLiteral("SELECT ") + name +
                               QStringLiteral(".NEXTVAL SEQUENCIAL FROM DUAL")};
        };
        if (const db::SqlText *texto = db::SqlText::keptFor({sequencia}, monta))
            q.setSql(*texto);
        else
            q.setSql(monta());
        q.open();
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    } catch (const db::Error &e) {
        // A database that cannot take the write now is not a missing
        // sequence: the caller may try again later.
        if (e.storageFault())
            throw;
        throw db::Error(QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!"));
    } catch (const std::exception &) {
        throw db::Error(QStringLiteral("Sequence ") + name + QStringLiteral(" não existe!"));
    }
}

core::Variant BuscaCampo(const QString &tabela, const QString &campo, const QString &campoChave,
                       const QString &condicaoExtra, const core::Variant &valorChave)
{
    db::Query q(kDataBase);
    auto monta = [&] {
        QStringList sql{QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ") + tabela
                        + QStringLiteral(" WHERE ") + campoChave + QStringLiteral(" = :1")};
        if (!condicaoExtra.isEmpty())
            sql.append(QStringLiteral("AND (") + condicaoExtra + QStringLiteral(")"));
        return sql;
    };
    if (const db::SqlText *texto = db::SqlText::keptFor({tabela, campo, campoChave, condicaoExtra}, monta))
        q.setSql(*texto);
    else
        q.setSql(monta());
    q.paramByName(QStringLiteral("1")).setAsString(valorChave.toString(FormatoServidor()));
    q.open();
    if (q.isEmpty())
        return {};
    return q.field(0).value();
}

core::Variant BuscaConfiguracao(const QString &campo)
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("SELECT ") + campo + QStringLiteral(" FROM ZAVRA.CONFIG_ZAVRA"));
    q.open();
    if (q.isEmpty())
        return {};
    return q.fieldByName(campo).value();
}

core::Variant BuscaEmpresaAtual()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("select ZAVRA.PKG_ZAVRA.Get_Empresa EMPRESA from dual"));
    q.open();
    return core::Variant::fromInt(q.fieldByName(QStringLiteral("EMPRESA")).asInteger());
}

QString BuscaNomeEmpresa(double codigoEmpresa)
{
    if (codigoEmpresa <= 0)
        return QStringLiteral("<Todas>");
    db::Query q(kDataBase);
    q.setSql(QStringLiteral(
        "select RAZAO_SOCIAL NOME from ZAVRA_FIS.EMPRESA WHERE Codigo_Empresa=:empresa"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigoEmpresa);
    q.open();
    return q.isEmpty() ? QString() : q.fieldByName(QStringLiteral("NOME")).asString().toUpper();
}

std::optional<QImage> BuscaLogotipoEmpresa()
{
    try {
        db::Query q(kDataBase);
        q.setSql(QStringList{QStringLiteral("SELECT LOGOTIPO FROM ZAVRA_FIS.EMPRESA"),
                             QStringLiteral(" WHERE CODIGO_EMPRESA = ZAVRA.PKG_ZAVRA.GET_EMPRESA")});
        q.open();
        if (q.isEmpty() || q.fieldByName(QStringLiteral("LOGOTIPO")).isNull())
            return std::nullopt;
        QImage image;
        if (!image.loadFromData(q.fieldByName(QStringLiteral("LOGOTIPO")).asBytes()))
            return std::nullopt;
        return image;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString BuscaUsuarioBanco()
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("select user \"USER\" from dual"));
    q.open();
    return q.fieldByName(QStringLiteral("USER")).asString();
}

void LimpaClausulaIn(int chave)
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("DELETE ZAVRA.CLAUSULA_IN WHERE CHAVE = :Chave"));
    q.paramByName(QStringLiteral("Chave")).setAsInteger(chave);
    q.execSql();
}

void InsereClausulaIn(int chave, const core::Variant &valor)
{
    QString coluna;
    switch (valor.type()) {
    case core::VarType::SmallInt:
    case core::VarType::Integer:
    case core::VarType::Single:
    case core::VarType::Double:
    case core::VarType::Currency:
    case core::VarType::Byte:
        coluna = QStringLiteral("NUMERO ) ");
        break;
    case core::VarType::DateTime:
        coluna = QStringLiteral("DATA )");
        break;
    case core::VarType::String:
    case core::VarType::UString:
        coluna = QStringLiteral("CARACTER ) ");
        break;
    default:
        throw db::Error(QStringLiteral("Tipo de dado inválido!"));
    }
    db::Query q(kDataBase);
    q.setSql(QStringList{QStringLiteral("INSERT INTO ZAVRA.CLAUSULA_IN ( CHAVE , "), coluna,
                         QStringLiteral("VALUES ( :CHAVE , :DADOS )")});
    q.paramByName(QStringLiteral("CHAVE")).setAsInteger(chave);
    q.paramByName(QStringLiteral("DADOS")).setAsString(valor.toString(FormatoServidor()));
    q.execSql();
}

void SetarDataUtilizacaoLayout(const QString &databaseName, double idLayoutExp)
{
    db::Query q(databaseName);
    q.setSql(QStringList{QStringLiteral(" begin "),
                         QStringLiteral("   zavra_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "),
                         QStringLiteral(" end; ")});
    q.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setAsFloat(idLayoutExp);
    db::Database *database = db::Database::find(databaseName);
    if (!database) {
        q.execSql(); // reports the unknown database as every query does
        return;
    }
    // A date of last use is bookkeeping: it goes to disk with the next box's
    // durable commit rather than costing every label a sync of its own.
    db::Transaction marca(database->engine(), db::Transaction::Kind::Unsynced);
    q.execSql();
    marca.commit();
}

QString HexParaTexto(const QString &hex)
{
    const qsizetype n = hex.size() / 2;
    QByteArray bytes;
    bytes.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        bool ok = false;
        const int b = hex.mid(i * 2, 2).toInt(&ok, 16);
        bytes.append(static_cast<char>(ok ? b : 0));
    }
    const qsizetype chars = n / 2;
    QString out;
    out.reserve(chars);
    for (qsizetype i = 0; i < chars; ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + 1]);
        out.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return out;
}

QString LeParametrosSessao()
{
    db::Query q(QStringLiteral("data_base"));
    q.setSql(QStringLiteral(
        "select * from zavra.zavra_session where name like '*BDE*%' order by n_value"));
    q.open();
    QStringList linhas;
    for (q.first(); !q.eof(); q.next()) {
        QString nome = q.fieldByName(QStringLiteral("name")).asString();
        nome.remove(QStringLiteral("*BDE*"));
        linhas.append(nome + QLatin1Char('=') + q.fieldByName(QStringLiteral("c_value")).asString());
    }
    q.close();
    q.setSql(QStringLiteral("delete zavra.zavra_session where name like '*BDE*%'"));
    q.execSql();
    return linhas.join(QLatin1Char('\n'));
}
