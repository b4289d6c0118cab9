#include "TextoZPL.h"

namespace {

bool letra(QChar c, char16_t minuscula)
{
    return (c.unicode() | 0x20) == minuscula;
}

// What a blanked value character becomes: a blank, unless a layout made the
// blank itself a prefix.
QChar branco(QChar formato, QChar controle)
{
    for (const char16_t c : {u' ', u'_', u'.', u'-'})
        if (c != formato.unicode() && c != controle.unicode())
            return QChar(c);
    return QChar(u'*');
}

} // namespace

void TextoZPL::acrescentarModelo(QStringView parte)
{
    m_texto += parte;
    m_deValor.insert(m_deValor.end(), static_cast<size_t>(parte.size()), char(0));
}

void TextoZPL::acrescentarValor(QStringView parte)
{
    m_texto += parte;
    m_deValor.insert(m_deValor.end(), static_cast<size_t>(parte.size()), char(1));
}

void TextoZPL::reservar(qsizetype tamanho)
{
    m_texto.reserve(tamanho);
    m_deValor.reserve(static_cast<size_t>(tamanho));
}

QString TextoZPL::texto() const
{
    QString saida = m_texto;
    QChar *s = saida.data();
    const qsizetype n = saida.size();
    QChar formato(u'^');
    QChar controle(u'~');
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != formato && s[i] != controle)
            continue;
        if (deValor(i)) {
            s[i] = branco(formato, controle);
            continue;
        }
        // A command starts here and its name is the layout's: two letters,
        // or one for ^A, whose font name comes next and may be a value.
        const bool fonte = i + 1 < n && !deValor(i + 1) && letra(s[i + 1], u'a');
        const qsizetype fimNome = qMin(fonte ? i + 1 : i + 2, n - 1);
        bool nomeDoModelo = true;
        for (qsizetype k = i + 1; k <= fimNome; ++k) {
            if (deValor(k)) {
                s[k] = branco(formato, controle);
                nomeDoModelo = false;
            }
        }
        if (!nomeDoModelo || fimNome != i + 2)
            continue;
        // CC and CT make the next character, whatever it is, the new format
        // or control prefix. A value may not be that character: the prefix
        // in force takes its place, so nothing changes.
        const bool mudaFormato = letra(s[i + 2], u'c');
        if (!letra(s[i + 1], u'c') || (!mudaFormato && !letra(s[i + 2], u't')) || i + 3 >= n)
            continue;
        QChar &prefixo = mudaFormato ? formato : controle;
        if (deValor(i + 3))
            s[i + 3] = prefixo;
        prefixo = s[i + 3];
        i += 3;
    }
    return saida;
}
