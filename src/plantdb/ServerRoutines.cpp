#include "ServerRoutines.h"

#include "platform/db/Engine.h"
#include "platform/db/Error.h"

#include <QList>

#include <cmath>
#include <memory>
#include <mutex>

namespace plantdb {

namespace {

using db::Engine;
using core::Variant;
using Args = QList<Variant>;

constexpr QLatin1String kSessionCompany("ZAVRA.PKG_ZAVRA.EMPRESA");

Variant arg(const Args &args, int i)
{
    return i < args.size() ? args[i] : Variant();
}

Variant number(const Variant &v)
{
    return v.isNull() ? Variant() : Variant::fromDouble(v.toDouble());
}

Variant text(const QString &s)
{
    return Variant::fromString(s);
}

Variant now(Engine &engine)
{
    return Variant::fromDouble(engine.sysdate().days());
}

// Product codes are text; a code that arrives as a number (12345 or 12345.0)
// is the same code written without decimals.
QString codeText(const Variant &v)
{
    if (v.isNumeric()) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(static_cast<qint64>(d));
    }
    return v.toString().trimmed();
}

// Second of the day of a date-time (whole seconds, so that 14:00 read back
// from the database equals 14:00 of the clock).
long long secondOfDay(double days)
{
    return std::llround((days - std::floor(days)) * 86400.0) % 86400;
}

// Accounting inconsistencies found by the on-line accounting check of the
// failed transaction. They live in the session, not in a table, so they
// survive the rollback of the transaction that found them.
struct AccountingState {
    std::mutex mutex;
    QList<Args> pending;
};

void installSession(Engine &engine)
{
    // Stores the company the session works for.
    engine.registerRoutine(QStringLiteral("ZAVRA.PKG_ZAVRA.SET_EMPRESA"), 1, 1,
                           [](Engine &e, const Args &a) {
                               e.setSessionValue(kSessionCompany, number(arg(a, 0)));
                               return Variant();
                           });
    // The company of the session; null before SET_EMPRESA.
    engine.registerRoutine(QStringLiteral("ZAVRA.PKG_ZAVRA.GET_EMPRESA"), 0, 0,
                           [](Engine &e, const Args &) { return e.sessionValue(kSessionCompany); });
    // Sets the session's national-language parameters (decimal comma).
    engine.registerRoutine(QStringLiteral("ZAVRA.SET_NLS_PARAMETERS"), 0, 0, [](Engine &e, const Args &) {
        e.setSessionValue(QStringLiteral("NLS_NUMERIC_CHARACTERS"), text(QStringLiteral(",.")));
        e.setSessionValue(QStringLiteral("NLS_DATE_FORMAT"), text(QStringLiteral("DD/MM/YYYY")));
        return Variant();
    });
    // Turns a raw error text into the operator's message; unknown texts come
    // back as they are.
    engine.registerRoutine(QStringLiteral("ZAVRA.PKG_ERRO.MENSAGEM_ERRO"), 1, 1, [](Engine &e, const Args &a) {
        const Variant raw = arg(a, 0);
        if (raw.isNull())
            return Variant();
        const auto rows = e.queryNative(Engine::NativeSql("SELECT MENSAGEM FROM \"ZAVRA.TRADUCAO_ERRO\" "
                           "WHERE instr(UPPER(?1), UPPER(TRECHO)) > 0 "
                           "ORDER BY ORDEM, ID_TRADUCAO_ERRO LIMIT 1"),
            {text(raw.toString())});
        return rows.isEmpty() ? text(raw.toString()) : rows.first().first();
    });
}

void installAccounting(Engine &engine)
{
    auto state = std::make_shared<AccountingState>();
    // Records one inconsistency of the on-line accounting check: company
    // (the session's when null), date (now when null), key, kind, document
    // and description.
    engine.registerRoutine(
        QStringLiteral("ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ADICIONA_INCONSISTENCIA"), 3, 6,
        [state](Engine &e, const Args &a) {
            Args row{number(arg(a, 0)), arg(a, 1), arg(a, 2), arg(a, 3), arg(a, 4), arg(a, 5)};
            if (row[0].isNull())
                row[0] = e.sessionValue(kSessionCompany);
            if (row[1].isNull())
                row[1] = now(e);
            std::lock_guard lock(state->mutex);
            state->pending.append(row);
            return Variant();
        });
    // Writes the session's pending inconsistencies into
    // ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO for the report.
    engine.registerRoutine(
        QStringLiteral("ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA"), 0, 0,
        [state](Engine &e, const Args &) {
            std::lock_guard lock(state->mutex);
            for (const Args &row : std::as_const(state->pending))
                e.queryNative(Engine::NativeSql("INSERT INTO \"ZAVRA_FIS.INCONSISTENCIA_CONTABILIZACAO\" "
                                             "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                                             "VALUES (?, ?, ?, ?, ?, ?)"),
                              row);
            return Variant();
        });
    // Forgets the session's pending inconsistencies.
    engine.registerRoutine(
        QStringLiteral("ZAVRA_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA"), 0, 0,
        [state](Engine &, const Args &) {
            std::lock_guard lock(state->mutex);
            state->pending.clear();
            return Variant();
        });
}

void installLayouts(Engine &engine)
{
    // Records that an export layout was used now (and how often).
    engine.registerRoutine(
        QStringLiteral("ZAVRA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO"), 1, 1, [](Engine &e, const Args &a) {
            if (!arg(a, 0).isNull())
                e.queryNative(Engine::NativeSql("UPDATE \"ZAVRA_VEN.LAYOUT_EXP\" SET DATA_UTILIZACAO = ?, "
                                             "QTDE_UTILIZACAO = COALESCE(QTDE_UTILIZACAO, 0) + 1 "
                                             "WHERE ID_LAYOUT_EXP = ?"),
                              {now(e), number(arg(a, 0))});
            return Variant();
        });
}

void installProduction(Engine &engine)
{
    // State of a production order in its hours history: "Iniciada",
    // "Pausada", "Finalizada", or "Não Iniciada" without history.
    engine.registerRoutine(
        QStringLiteral("ZAVRA_PCP.PKG_HISTORICO_HORAS_TABELA_PCP.SITUACAO_TABELA_PCP"), 1, 1,
        [](Engine &e, const Args &a) {
            if (arg(a, 0).isNull())
                return Variant();
            const auto rows = e.queryNative(Engine::NativeSql("SELECT SITUACAO FROM \"ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP\" "
                               "WHERE ID_TABELA_PCP = ? ORDER BY DATA_HORA DESC, "
                               "ID_HISTORICO_HORAS_TABELA_PCP DESC LIMIT 1"),
                {number(arg(a, 0))});
            const QString s = rows.isEmpty() ? QString() : rows.first().first().toString();
            if (s == QLatin1String("I"))
                return text(QStringLiteral("Iniciada"));
            if (s == QLatin1String("P"))
                return text(QStringLiteral("Pausada"));
            if (s == QLatin1String("F"))
                return text(QStringLiteral("Finalizada"));
            return text(QStringLiteral("Não Iniciada"));
        });

    // Whether an order may be shown on a line in the current shift: 1 when
    // the shift of the order (else of the line) holds the server's time of
    // day, or when neither has a shift; 0 otherwise. Kinds other than "I"
    // (instant) show every order. Null for an unknown order.
    engine.registerRoutine(
        QStringLiteral("ZAVRA_PCP.PKG_LINHA_PRODUCAO.VISUALIZAOPTURNO"), 2, 3, [](Engine &e, const Args &a) {
            if (arg(a, 0).isNull())
                return Variant();
            const auto rows = e.queryNative(Engine::NativeSql("SELECT COALESCE(T.ID_TURNO, L.ID_TURNO) FROM \"ZAVRA_PCP.TABELA_PCP\" T "
                               "LEFT JOIN \"ZAVRA_PCP.LINHA_PRODUCAO\" L ON L.ID_LINHA_PRODUCAO = ? "
                               "WHERE T.ID_TABELA_PCP = ?"),
                {number(arg(a, 1)), number(arg(a, 0))});
            if (rows.isEmpty())
                return Variant();
            const QString kind = arg(a, 2).isNull() ? QStringLiteral("I") : arg(a, 2).toString().trimmed().toUpper();
            const Variant shift = rows.first().first();
            if (kind != QLatin1String("I") || shift.isNull())
                return Variant::fromInt(1);
            const auto hours = e.queryNative(Engine::NativeSql("SELECT HORA_INICIO, HORA_FIM FROM \"ZAVRA_PCP.TURNO\" WHERE ID_TURNO = ?"),
                {shift});
            if (hours.isEmpty() || hours.first()[0].isNull() || hours.first()[1].isNull())
                return Variant::fromInt(1);
            const long long start = secondOfDay(hours.first()[0].toDouble());
            const long long end = secondOfDay(hours.first()[1].toDouble());
            const long long t = secondOfDay(e.sysdate().days());
            // A shift that ends where it starts covers the whole day.
            const bool inside = start == end ? true
                : start < end                ? (t >= start && t < end)
                                             : (t >= start || t < end);
            return Variant::fromInt(inside ? 1 : 0);
        });

    // Total tare of a box of the product with that many pieces (its
    // packaging plus the wrapping of each piece), in kg; the gross weight is
    // the net weight plus this. Null for an unknown product.
    engine.registerRoutine(QStringLiteral("ZAVRA_VEN.PESO_BRUTO_PRODUTO"), 1, 2, [](Engine &e, const Args &a) {
        if (arg(a, 0).isNull())
            return Variant();
        const auto rows = e.queryNative(Engine::NativeSql("SELECT COALESCE(E.PESO, 0), COALESCE(P.TARA_PECA, 0) "
                           "FROM \"ZAVRA_VEN.PRODUTO\" P "
                           "LEFT JOIN \"ZAVRA_VEN.EMBALAGEM\" E ON E.ID_EMBALAGEM = P.ID_EMBALAGEM "
                           "WHERE P.CODIGO_PRODUTO = ?"),
            {text(codeText(arg(a, 0)))});
        if (rows.isEmpty())
            return Variant();
        const double pieces = arg(a, 1).isNull() ? 0.0 : arg(a, 1).toDouble();
        const double tare = rows.first()[0].toDouble() + pieces * rows.first()[1].toDouble();
        return Variant::fromDouble(std::round(tare * 1e6) / 1e6);
    });

    // Remembers the serial port found for a scale item.
    engine.registerRoutine(
        QStringLiteral("ZAVRA_PCP.PKG_PARAMETRO_BALANCA_ITEM.SETAR_PORTA_SERIAL_BALANCA"), 2, 2,
        [](Engine &e, const Args &a) {
            const QString port = arg(a, 1).toString().trimmed();
            if (!port.isEmpty() && !arg(a, 0).isNull())
                e.queryNative(Engine::NativeSql("UPDATE \"ZAVRA_PCP.PARAMETRO_BALANCA_ITEM\" SET PORTA = ? "
                                             "WHERE ID_PARAMETRO_BALANCA_ITEM = ?"),
                              {text(port), number(arg(a, 0))});
            return Variant();
        });

    // Set by the label worker while it deletes a box whose label was not
    // printed, with the reason; the delete trigger of LOTE_ENTRADA keeps it.
    engine.declarePackageVariable(QStringLiteral("ZAVRA_PCP.PKG_LOTE_ENTRADA.V_CANCELANDO_IMPRESSAO"),
                                  Variant::fromInt(0));
    engine.declarePackageVariable(QStringLiteral("ZAVRA_PCP.PKG_LOTE_ENTRADA.V_MOTIVO_NAO_IMPRESSAO"),
                                  Variant());

    // Adds a movement to a box's lot current account. Arguments in order:
    // box, slaughter lot, pallet, sales order, invoice, receipt, product,
    // warehouse, box number, production date, weight, origin box, movement
    // type, movement kind, remark, "E"/"S" (in/out), reversal flag.
    engine.registerRoutine(
        QStringLiteral("ZAVRA_PCP.PKG_CONTA_CORRENTE_LOTE.INCLUIR"), 17, 17, [](Engine &e, const Args &a) {
            Args values{Variant::fromInt(e.nextValue(QStringLiteral("ZAVRA_PCP.SQ_CONTA_CORRENTE_LOTE")))};
            for (int i = 0; i < 17; ++i)
                values.append(arg(a, i));
            values.append(now(e));
            values.append(text(e.user()));
            e.queryNative(Engine::NativeSql(
                              "INSERT INTO \"ZAVRA_PCP.CONTA_CORRENTE_LOTE\" (ID_CONTA_CORRENTE_LOTE, "
                              "ID_LOTE_ENTRADA, ID_LOTE_ABATE, ID_PALLET, ID_ORDEM_VENDA, ID_NOTA_FISCAL, "
                              "ID_RECEPCAO, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, NUMERO_CAIXA, "
                              "DATA_PRODUCAO, PESO, ID_LOTE_ORIGEM, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, "
                              "OBSERVACAO, ENTRADA_SAIDA, ESTORNO, DATA_CRIACAO, USUARIO_CRIACAO) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          values);
            return Variant();
        });
}

} // namespace

void ServerRoutines::install(db::Engine &engine)
{
    installSession(engine);
    installAccounting(engine);
    installLayouts(engine);
    installProduction(engine);
}

} // namespace plantdb
