// Fuzz target for the label template engine. The input is Latin-1 text cut
// at zero bytes: the template, then column names and values in turn.
//
// Two properties hold for any input: the filled text grows at most by the
// values' lengths for each placeholder (values are never filled again), and
// read as a printer reads it, every command, the name of every command and
// every prefix change come from the template, never from a value.
//
// The same entry point replays the committed corpus in the unit tests.

#include "ApoioFuzz.h"

#include "labels/ModeloZPL.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using apoiofuzz::verifica;

bool letra(QChar c, char16_t minuscula)
{
    return (c.unicode() | 0x20) == minuscula;
}

// A command's name is letters, digits or "@"; a value's character in its
// place must have been blanked.
bool nomeDoModelo(const TextoZPL &montado, const QString &texto, qsizetype i)
{
    const QChar c = texto.at(i);
    return !montado.deValor(i) || !(c.isLetterOrNumber() || c == QLatin1Char('@'));
}

// Walks the text as the printer does and checks where each command's
// characters came from.
void confereComandos(const TextoZPL &montado)
{
    const QString texto = montado.texto();
    verifica(texto.size() == montado.size());
    QChar prefixos[2] = {QChar(u'^'), QChar(u'~')};
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto.at(i) != prefixos[0] && texto.at(i) != prefixos[1])
            continue;
        verifica(!montado.deValor(i));
        if (i + 1 < texto.size())
            verifica(nomeDoModelo(montado, texto, i + 1));
        if (i + 2 >= texto.size() || letra(texto.at(i + 1), u'a'))
            continue;
        verifica(nomeDoModelo(montado, texto, i + 2));
        if (i + 3 >= texto.size() || !letra(texto.at(i + 1), u'c') || montado.deValor(i + 1) ||
            montado.deValor(i + 2))
            continue;
        const int qual = letra(texto.at(i + 2), u'c') ? 0 : letra(texto.at(i + 2), u't') ? 1 : -1;
        if (qual < 0)
            continue;
        // A value in the new prefix's place may only repeat the one in force.
        verifica(!montado.deValor(i + 3) || texto.at(i + 3) == prefixos[qual]);
        prefixos[qual] = texto.at(i + 3);
        i += 3;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList partes =
        QString::fromLatin1(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size))
            .split(QChar(u'\0'));
    const QString &modelo = partes.at(0);
    QStringList colunas;
    QList<core::Variant> valores;
    qsizetype maiorValor = 0;
    for (qsizetype i = 1; i + 1 < partes.size(); i += 2) {
        colunas.append(partes.at(i));
        valores.append(core::Variant::fromString(partes.at(i + 1)));
        maiorValor = qMax(maiorValor, partes.at(i + 1).size());
    }

    const ModeloZPL preparado(modelo, colunas);
    const TextoZPL montado = preparado.montar(valores);
    // Each placeholder takes at least four characters of the template.
    verifica(montado.size() <= modelo.size() + (modelo.size() / 4) * maiorValor);
    confereComandos(montado);
    verifica(preparado.preencher(valores) == montado.texto());
    return 0;
}
