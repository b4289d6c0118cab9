#include "MensagemAplipack.h"

#include "platform/core/FormatSettings.h"

#include <cmath>

namespace {

bool soZeros(const QString &texto)
{
    for (const QChar c : texto)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

// The controller writes kilograms with "." as its decimal point, whatever
// the module's format.
std::optional<QString> pesoAplipack(const QString &campo)
{
    const QString t = campo.trimmed();
    bool ok = false;
    const double gramas = t.toDouble(&ok) * 1000;
    // "1e308" kilograms is a number, but no weight in grams.
    if (t.isEmpty() || !ok || !std::isfinite(gramas))
        return std::nullopt;
    return core::moduleFormat().formatFloat(gramas);
}

QString completaComZeros(const QString &texto, int tamanho)
{
    return texto.rightJustified(tamanho, QLatin1Char('0'));
}

} // namespace

MensagemAplipack MensagemAplipack::ler(const QString &mensagem)
{
    MensagemAplipack m;
    m.naoLido = mensagem.contains(QLatin1String("NO LEIDO"));
    m.idAlfanumerico = mensagem.mid(2, 7);
    m.pesoGramas = pesoAplipack(mensagem.mid(20, 5));
    bool ok = false;
    const qlonglong produto = mensagem.mid(10, 6).trimmed().toLongLong(&ok);
    if (ok)
        m.produto = produto;
    m.complemento = mensagem.mid(16, 3);
    return m;
}

int MensagemAplipack::erroDaMensagem() const
{
    if (naoLido)
        return 23;
    if (idAlfanumerico.trimmed().isEmpty() || soZeros(idAlfanumerico))
        return 1;
    if (!pesoGramas)
        return 2;
    return 0;
}

std::optional<QString> MensagemAplipack::caixa(const QString &preEtiqueta) const
{
    if (!produto || !pesoGramas)
        return std::nullopt;
    return completaComZeros(QString::number(*produto), 9) + completaComZeros(preEtiqueta, 10) +
           QStringLiteral("R1") + complemento + QLatin1Char('%') + *pesoGramas + QLatin1Char('g');
}
