#include "OrdenaPorTitulo.h"

#include "dialogs/ConsultaPesquisa.h"

#include "platform/db/Query.h"
#include "platform/ui/OperatorDialogs.h"

#include <QCursor>
#include <QGuiApplication>

namespace {

// The hourglass while the statement runs again.
struct Ampulheta {
    Ampulheta()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~Ampulheta()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

QString TextoOrdenadoPorTitulo(const QString &s, const QString &campo)
{
    const QString minusculo = s.toLower();
    const qsizetype w = minusculo.indexOf(QLatin1String("where"));
    const qsizetype o = minusculo.indexOf(QLatin1String("order by"));
    // Up to the end, less the final line break.
    auto ateOFim = [&](qsizetype from) {
        return s.mid(from, qMax<qsizetype>(s.size() - 1 - from, 0));
    };
    QString cabeca = s;
    QString filtro;
    QString ordem;
    if (w >= 0 && o < 0) {
        filtro = ateOFim(w + 6);
        cabeca = s.left(w);
    } else if (o >= 0 && w < 0) {
        ordem = ateOFim(o + 9);
        cabeca = s.left(o);
    } else if (w >= 0 && o >= 0) {
        filtro = s.mid(w + 6, qMax<qsizetype>(o - (w + 6), 0));
        ordem = ateOFim(o + 9);
        cabeca = s.left(w);
    }
    QString novo = cabeca;
    if (!filtro.trimmed().isEmpty())
        novo += QStringLiteral(" where ") + filtro.trimmed();
    const QString q = ConsultaPesquisa::CampoCitado(campo);
    const QString direcao =
        s.contains(QStringLiteral(" order by ") + q + QStringLiteral(" ASC /* ORDER ASC */"))
            ? QStringLiteral(" DESC /* ORDER DESC */")
            : QStringLiteral(" ASC /* ORDER ASC */");
    if (ordem != q)
        novo += QStringLiteral(" order by ") + q + direcao;
    return novo;
}

bool OrdenaPorTitulo(db::Query &q, const QString &campo)
{
    Ampulheta ampulheta;
    const QStringList anterior = q.sql();
    const QList<db::Param> parametros = q.params();
    const QString s = anterior.join(QLatin1Char('\n')) + QLatin1Char('\n');
    auto devolveParametros = [&] {
        for (const db::Param &p : parametros)
            if (db::Param *novo = q.findParam(p.name()))
                novo->setValue(p.value());
    };
    try {
        q.close();
        q.setSql(TextoOrdenadoPorTitulo(s, campo).split(QLatin1Char('\n')));
        devolveParametros();
        q.open();
        return true;
    } catch (const std::exception &) {
        ui::dialogs().ask({ui::Icon::Error,
                           QStringLiteral("Erro"),
                           QStringLiteral("Erro no filtro!"),
                           {ui::Answer::Ok}});
        q.close();
        q.setSql(anterior);
        devolveParametros();
        q.open();
        return false;
    }
}
