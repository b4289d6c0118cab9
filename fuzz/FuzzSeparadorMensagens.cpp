// Fuzz target for the cutting of a controller's TCP stream into messages.
// The first byte chooses the rule and whether the link falls quiet after
// every read, the second the size of the reads, the third the limit; the
// rest is the stream as Latin-1 text.
//
// For any stream: no message is empty, longer than the limit, starts or
// ends with a blank or holds a line end; a "Torfresma" box string ends at
// its first "g" from position 26; messages are pieces of the stream in
// order; the stream read in one go gives what it gives read piece by piece;
// with nothing discarded, the stream's characters other than blanks are
// those of the messages followed by those still waiting.
//
// The same entry point replays the committed corpus in the unit tests.

#include "ApoioFuzz.h"

#include "worker/SeparadorMensagens.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using apoiofuzz::verifica;

bool branco(QChar c)
{
    return c.unicode() <= 0x20;
}

QString semBrancos(const QString &texto)
{
    QString out;
    for (const QChar c : texto)
        if (!branco(c))
            out += c;
    return out;
}

constexpr size_t kCabecalho = 3;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < kCabecalho)
        return 0;
    using Regra = SeparadorMensagens::Regra;
    const Regra regra = (data[0] & 1) ? Regra::CaixaTorfresma : Regra::FimDeLinha;
    const bool silencioACadaLeitura = (data[0] & 2) != 0;
    const qsizetype pedaco = (data[1] % 64) + 1;
    const qsizetype maximo = data[2] + 1;
    const QString fluxo = QString::fromLatin1(reinterpret_cast<const char *>(data + kCabecalho),
                                              static_cast<qsizetype>(size - kCabecalho));

    SeparadorMensagens picado(regra, maximo);
    QStringList mensagens;
    for (qsizetype i = 0; i < fluxo.size(); i += pedaco) {
        mensagens += picado.receber(fluxo.mid(i, pedaco));
        verifica(picado.tamanhoPendente() <= maximo);
        if (silencioACadaLeitura)
            mensagens += picado.encerrar();
    }

    qsizetype desde = 0;
    for (const QString &m : mensagens) {
        verifica(!m.isEmpty() && m.size() <= maximo);
        verifica(!branco(m.front()) && !branco(m.back()));
        verifica(!m.contains(QLatin1Char('\r')) && !m.contains(QLatin1Char('\n')));
        if (regra == Regra::CaixaTorfresma) {
            const qsizetype g = m.indexOf(QLatin1Char('g'), 25);
            verifica(g < 0 || g == m.size() - 1);
        }
        const qsizetype onde = fluxo.indexOf(m, desde);
        verifica(onde >= 0);
        desde = onde + m.size();
    }

    if (!silencioACadaLeitura) {
        SeparadorMensagens inteiro(regra, maximo);
        verifica(inteiro.receber(fluxo) == mensagens);
        verifica(inteiro.descartes() == picado.descartes());
        verifica(inteiro.tamanhoPendente() == picado.tamanhoPendente());
        verifica(inteiro.pendente() == picado.pendente());
    }

    if (picado.descartes() == 0) {
        const QString lido = semBrancos(mensagens.join(QString()));
        const QString todo = semBrancos(fluxo);
        verifica(todo.startsWith(lido));
        verifica(todo.size() - lido.size() <= picado.tamanhoPendente());
        verifica(picado.tamanhoPendente() > 0 || todo.size() == lido.size());
    }

    // Once quiet, a line-end link has nothing left waiting.
    const QStringList finais = picado.encerrar();
    verifica(finais.size() <= 1);
    if (regra == Regra::FimDeLinha)
        verifica(!picado.pendente());
    return 0;
}
