// Labels per second through the template engine: a box template of about
// 2 KB of ZPL with 30 placeholders filled from one data row, without
// delivery. The floor is a plain single-pass substitution of the same values.
// Also times the chained case, where each of 24 values holds the next
// column's placeholder (filled again, it would double per column), and a whole template print
// (layout read, parameters, data query, filling, layout stamp) to /dev/null.

#include "labels/ModeloZPL.h"
#include "labels/TParametrosEtiquetaList.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"

#include <QCoreApplication>
#include <QHash>

#include <chrono>
#include <cstdio>

namespace {

// Sizes the column names, the values, the template's text fields and the SELECT list of the print
// test alike, so the four stay in step. The template's barcode line names CAMPO_00 and CAMPO_01
// literally, so this cannot drop below 2.
constexpr int kCampos = 30;

QStringList colunas()
{
    QStringList c;
    // Zero-padded to two digits (CAMPO_00 to CAMPO_29), the spelling the barcode line of modelo()
    // relies on.
    for (int i = 0; i < kCampos; ++i)
        c.append(QStringLiteral("CAMPO_%1").arg(i, 2, 10, QLatin1Char('0')));
    return c;
}

QList<core::Variant> valores()
{
    QList<core::Variant> v;
    // Every third value is a number (12.5 for column 0, 15.5 for column 3), so a fill has doubles
    // to turn into text as well as strings to copy.
    for (int i = 0; i < kCampos; ++i) {
        if (i % 3 == 0)
            v.append(core::Variant::fromDouble(12.5 + i));
        else
            v.append(core::Variant::fromString(QStringLiteral("Valor do campo %1").arg(i)));
    }
    return v;
}

QString modelo()
{
    QString m = QStringLiteral("^XA^CI28^PW800^LL1200^LH0,0\n");
    const QStringList c = colunas();
    // Fields alternate between x = 20 and x = 400, each 36 dots below the last. The 30th lands at
    // y = 30 + 29 * 36 = 1074, above the barcode at 1120.
    for (int i = 0; i < kCampos; ++i)
        m += QStringLiteral("^FO%1,%2^A0N,28,28^FB700,1,0,L^FD%3: <<%4>>^FS\n")
                 .arg(20 + (i % 2) * 380)
                 .arg(30 + i * 36)
                 .arg(QStringLiteral("Rotulo %1").arg(i))
                 .arg(c.at(i));
    // Repeats two columns already used above, which is why main() reports kCampos + 2
    // placeholders.
    m += QStringLiteral("^FO40,1120^BY2^BCN,80,Y,N,N^FD<<CAMPO_00>><<CAMPO_01>>^FS\n^PQ1,0,1,Y^XZ");
    return m;
}

// One pass over the template, each placeholder looked up by name.
QString substituicaoSimples(const QString &m, const QHash<QString, QString> &valoresPorNome)
{
    QString out;
    out.reserve(m.size() + 512);
    qsizetype i = 0;
    // i marks the first character not yet copied. In "ab<<X>>c", abre is 2 and fecha 5, the name
    // is the one character at 4, and i moves on to 7.
    while (i < m.size()) {
        const qsizetype abre = m.indexOf(QLatin1String("<<"), i);
        if (abre < 0) {
            out += QStringView(m).mid(i);
            break;
        }
        const qsizetype fecha = m.indexOf(QLatin1String(">>"), abre + 2);
        if (fecha < 0) {
            // An opening mark with no closing one is plain text: the rest is copied as it stands.
            out += QStringView(m).mid(i);
            break;
        }
        out += QStringView(m).mid(i, abre - i);
        // A name missing from the hash keeps its placeholder in the output, marks included.
        const auto it = valoresPorNome.constFind(m.mid(abre + 2, fecha - abre - 2));
        if (it != valoresPorNome.constEnd())
            out += *it;
        else
            out += QStringView(m).mid(abre, fecha + 2 - abre);
        // The scan resumes in the template after the closing mark, never in the inserted value, so
        // a placeholder inside a value stays literal.
        i = fecha + 2;
    }
    return out;
}

// Runs fn in batches of 100 until the time is up and returns calls per second. fn must return
// something with size().
template <typename Fn> double porSegundo(Fn &&fn, double segundos)
{
    using clock = std::chrono::steady_clock;
    const auto inicio = clock::now();
    long n = 0;
    qsizetype soma = 0;
    while (std::chrono::duration<double>(clock::now() - inicio).count() < segundos) {
        // Reading the clock once per 100 calls keeps its cost out of the figure for short
        // functions.
        for (int k = 0; k < 100; ++k)
            soma += fn().size();
        n += 100;
    }
    // The last batch can run past the limit, so the rate divides by the time really taken, not by
    // segundos.
    const double decorrido = std::chrono::duration<double>(clock::now() - inicio).count();
    if (soma == 0)
        std::printf("(no output)\n");
    return static_cast<double>(n) / decorrido;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString m = modelo();
    const QStringList c = colunas();
    const QList<core::Variant> v = valores();
    QHash<QString, QString> porNome;
    // The floor gets its values already as text, so converting the numbers is outside its timed
    // loop.
    for (int i = 0; i < kCampos; ++i)
        porNome.insert(c.at(i), v.at(i).toString());

    // Built once, outside the timer: the engine's figure covers preencher() alone.
    const ModeloZPL preparado(m, c);
    const QString a = preparado.preencher(v);
    const QString b = substituicaoSimples(m, porNome);
    std::printf("template: %lld characters, %d placeholders; filled: %lld characters%s\n",
                static_cast<long long>(m.size()), kCampos + 2, static_cast<long long>(a.size()),
                a == b ? "" : " (differs from the floor!)");

    const double motor = porSegundo([&] { return preparado.preencher(v); }, 2.0);
    const double piso = porSegundo([&] { return substituicaoSimples(m, porNome); }, 2.0);
    std::printf("template engine:          %12.0f labels/s\n", motor);
    std::printf("single-pass substitution: %12.0f labels/s (floor)\n", piso);
    // A ratio of rates: 0.5 means the engine fills half as many labels a second as the floor.
    std::printf("engine / floor:           %12.2f\n", motor / piso);

    {
        constexpr int kEncadeadas = 24;
        QStringList colunasEncadeadas;
        QList<core::Variant> valoresEncadeados;
        QString modeloEncadeado = QStringLiteral("^XA^FD");
        for (int i = 0; i < kEncadeadas; ++i) {
            colunasEncadeadas.append(QStringLiteral("C%1").arg(i));
            // C0 holds C1's placeholder twice, and so on until C23 points back to C0, closing a
            // ring. Putting each value in just once gives 328 characters: 10 values of 12, 14 of
            // 14, and 12 of fixed text.
            valoresEncadeados.append(core::Variant::fromString(
                QStringLiteral("<<C%1>><<C%1>>").arg((i + 1) % kEncadeadas)));
            modeloEncadeado += QStringLiteral("<<C%1>>").arg(i);
        }
        modeloEncadeado += QStringLiteral("^FS^XZ");
        const ModeloZPL encadeado(modeloEncadeado, colunasEncadeadas);
        const double n = porSegundo([&] { return encadeado.preencher(valoresEncadeados); }, 1.0);
        std::printf("24 chained columns:       %12.2f us per fill (%lld characters)\n", 1e6 / n,
                    static_cast<long long>(encadeado.preencher(valoresEncadeados).size()));
    }

    // The whole print of one label, without a printer: /dev/null takes it.
    auto engine = db::Engine::open({QStringLiteral(":memory:")});
    // The quotes make the dot part of a single table name, not a schema separator.
    engine->execNative(QStringLiteral(
        "CREATE TABLE \"ZAVRA_VEN.LAYOUT_EXP\" (ID_LAYOUT_EXP NUMBER PRIMARY KEY, SQL CLOB, "
        "NOVO_LAYOUT NUMBER, LAYOUT_ETIQUETA CLOB, LAYOUT_ETIQUETA_300DPI CLOB, "
        "LAYOUT_ETIQUETA_600DPI CLOB)"));
    // The stamp routine does nothing here, so the print pays for the call but not for an update.
    engine->registerRoutine(QStringLiteral("ZAVRA_VEN.PKG_LAYOUT_EXP.SETAR_DATA_UTILIZACAO"), 1, 1,
                            [](db::Engine &, const QList<core::Variant> &) { return core::Variant(); });
    QString sql = QStringLiteral("SELECT ");
    // Each column is the same parameter under another alias, giving ":NUMERO_CAIXA CAMPO_00,
    // :NUMERO_CAIXA CAMPO_01" and so on. The aliases match the template's placeholders.
    for (int i = 0; i < kCampos; ++i)
        sql += (i ? QStringLiteral(", ") : QString()) + QStringLiteral(":NUMERO_CAIXA ") + c.at(i);
    sql += QStringLiteral(" FROM DUAL");
    engine->queryNative(
        QStringLiteral("INSERT INTO \"ZAVRA_VEN.LAYOUT_EXP\" VALUES (1, ?, 1, ?, NULL, NULL)"),
        {core::Variant::fromString(sql), core::Variant::fromString(m)});
    db::Database database(QStringLiteral("Data_Base"));
    // A raw pointer: engine keeps ownership and, declared first, is destroyed after database.
    database.setHandle(engine.get());
    TParametrosEtiquetaList lista;
    auto p = std::make_unique<TParametrosEtiqueta>();
    p->nome = QStringLiteral("NUMERO_CAIXA");
    p->valor = core::Variant::fromString(QStringLiteral("00000040"));
    // The move empties p, so its name and value are set before this.
    lista.Add(std::move(p));
    const double completo = porSegundo(
        [&] {
            lista.ImprimirEtiquetaZPL(QStringLiteral("/dev/null"), QString(), QStringLiteral("1"),
                                      1);
            // A fixed character gives porSegundo() a size to add up.
            return QStringLiteral("x");
        },
        2.0);
    std::printf("whole print to /dev/null: %12.0f labels/s\n", completo);
    return 0;
}
