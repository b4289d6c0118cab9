#include "AlimentadorDemo.h"

#include "DemoStandIns.h"

#include "plantdb/DemoPlant.h"
#include "plantdb/PlantDatabase.h"
#include "platform/db/Engine.h"

#include <QRegularExpression>

namespace {

// A person's pace: a box a second and a half after the stand-in took the
// last; on the reader line after the line's weighing window (3 s) too.
constexpr int kPausaMs = 1500;
constexpr int kPausaLeitorMs = 4500;
// The scale holds the box's weight this long before the bar code is read.
constexpr int kPesoAntesMs = 300;
constexpr int kLote = 200;

QString chaveDaLinha(int linha)
{
    switch (linha) {
    case 1:
        return QStringLiteral("aplipack");
    case 2:
        return QStringLiteral("torfresma");
    case 3:
        return QStringLiteral("asuan");
    default:
        return QStringLiteral("reader");
    }
}

} // namespace

QStringList AlimentadorDemo::standInsDaLinha(int linha)
{
    if (linha == 4)
        return {QStringLiteral("reader"), QStringLiteral("scale")};
    return {chaveDaLinha(linha)};
}

AlimentadorDemo::AlimentadorDemo(int linha, const QString &arquivoBanco, DemoStandIns &standIns,
                                 Ritmo ritmo, int limite, int rejeitarACada, QObject *parent)
    : QObject(parent), m_linha(linha), m_standIns(standIns), m_ritmo(ritmo), m_limite(limite),
      m_banco(plantdb::open(arquivoBanco)),
      m_gerador(linha, plantdb::DemoPlant::lastExtraPreLabel(*m_banco, linha) + 1, rejeitarACada)
{
    m_reposto = m_gerador.lastExtra();
    m_relogio.start();
    m_pausa.setSingleShot(true);
    m_pausa.setInterval(linha == 4 ? kPausaLeitorMs : kPausaMs);
    connect(&m_pausa, &QTimer::timeout, this, [this] {
        if (m_pronto)
            alimentar();
    });
    connect(&m_standIns, &DemoStandIns::lineRead, this, &AlimentadorDemo::aoLer);
    connect(&m_standIns, &DemoStandIns::restarted, this, &AlimentadorDemo::aoReiniciar);
    // The "Asuan" stand-in keeps a box until the line asks for it.
    if (linha == 3)
        QTimer::singleShot(0, this, [this] { pronto(); });
}

AlimentadorDemo::~AlimentadorDemo() = default;

void AlimentadorDemo::caixaTratada()
{
    m_pedido = true;
    if (m_pronto)
        alimentar();
}

void AlimentadorDemo::aoLer(const QString &chave, const QString &linha)
{
    if (!standInsDaLinha(m_linha).contains(chave))
        return;
    static const QRegularExpression enviada(QStringLiteral("^(sent|presented) \\d+"));
    if (enviada.match(linha).hasMatch())
        m_enviadas.append(static_cast<double>(m_relogio.nsecsElapsed()) / 1e6);

    const QString &c = chave;
    if (c == QLatin1String("torfresma")) {
        if (linha.startsWith(QLatin1String("connected")) || linha.startsWith(QLatin1String("reply ")) ||
            linha.startsWith(QLatin1String("no reply ")))
            pronto();
        else if (linha.startsWith(QLatin1String("disconnected")))
            m_pronto = false;
    } else if (c == QLatin1String("aplipack")) {
        if (linha == QLatin1String("connected") || linha.startsWith(QLatin1String("sent ")))
            pronto();
        else if (linha == QLatin1String("disconnected"))
            m_pronto = false;
    } else if (c == QLatin1String("asuan")) {
        if (linha.startsWith(QLatin1String("taken ")))
            pronto();
    } else if (c == QLatin1String("scale")) {
        // The line holds the scale's connection while it runs.
        if (linha == QLatin1String("connected"))
            pronto();
        else if (linha == QLatin1String("disconnected"))
            m_pronto = false;
    } else if (c == QLatin1String("reader")) {
        if (linha.startsWith(QLatin1String("sent ")))
            pronto();
    }
}

void AlimentadorDemo::aoReiniciar(const QString &chave)
{
    if (!standInsDaLinha(m_linha).contains(chave))
        return;
    // A new controller knows nothing of the box it was sending.
    m_pronto = m_linha == 3;
    m_pedido = true;
    if (m_pronto)
        pronto();
}

void AlimentadorDemo::pronto()
{
    m_pronto = true;
    if (m_ritmo == Ritmo::Pessoa)
        m_pausa.start();
    else if (m_pedido)
        alimentar();
}

void AlimentadorDemo::reporPreEtiquetas()
{
    if (m_gerador.lastExtra() <= m_reposto)
        return;
    const int ate = qMin(m_gerador.lastExtra() + kLote, plantdb::DemoPlant::kMaxExtraPreLabels);
    plantdb::DemoPlant::addPreLabels(*m_banco, m_linha, m_reposto + 1, ate - m_reposto);
    m_reposto = ate;
}

void AlimentadorDemo::alimentar()
{
    if (m_limite > 0 && m_gerador.boxes() >= m_limite)
        return;
    m_pronto = false;
    m_pedido = false;
    m_pausa.stop();
    const plantdb::DemoBoxGenerator::Box caixa = m_gerador.next();
    reporPreEtiquetas();
    switch (m_linha) {
    case 1:
        m_standIns.write(QStringLiteral("aplipack"), caixa.aplipackMessage());
        break;
    case 2:
        m_standIns.write(QStringLiteral("torfresma"), caixa.boxString());
        break;
    case 3:
        m_standIns.write(QStringLiteral("asuan"), caixa.boxString());
        break;
    default: {
        m_standIns.write(QStringLiteral("scale"), QString::number(caixa.kilograms(), 'f', 3));
        const QString codigo = caixa.barCode();
        QTimer::singleShot(kPesoAntesMs, this,
                           [this, codigo] { m_standIns.write(QStringLiteral("reader"), codigo); });
        break;
    }
    }
}
