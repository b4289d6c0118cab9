/*
 * Cuts frames out of the text a scale sends and turns each frame into a weight, a stable flag and
 * a processed flag. geraStringLeitura collects text in FStringSerial and hands out one frame at a
 * time; processarString takes a frame and updates the weight. A frame is read by configured
 * positions or by the rules of protocol 2, after an optional check of its weighing number. State
 * carries over between frames: a rejected frame falls back to the previous weight and flag, and
 * repeat counters decide on stability. Positions and lengths must be set before the first frame.
 */
#include "TBalanca.h"

#include "TParametrizacaoPeriferico.h"
#include "platform/core/FormatSettings.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr QChar kCr = QLatin1Char('\r');
constexpr QChar kLf = QLatin1Char('\n');
constexpr QChar kBlank = QLatin1Char(' ');

// ASCII digits only, unlike QChar::isDigit, because converteNumero narrows the accepted characters
// to char.
bool ehDigito(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Substring by 1-based position as the frame settings count it: a position
// below 1 starts at the first character, a negative length gives nothing.
QString copia(const QString &texto, qint64 posicao, qint64 quantidade)
{
    const qint64 tamanho = texto.size();
    qint64 inicio = posicao < 1 ? 0 : posicao - 1;
    if (inicio >= tamanho || quantidade <= 0)
        return {};
    // Cut to what is left of the text, so a caller can pass the largest qint32 to mean "up to the
    // end".
    quantidade = std::min(quantidade, tamanho - inicio);
    return texto.mid(inicio, quantidade);
}

void removePrimeiro(QString &texto, QChar c)
{
    const qsizetype i = texto.indexOf(c);
    if (i >= 0)
        texto.remove(i, 1);
}

QString semQuebrasDeLinha(const QString &texto)
{
    if (!texto.contains(kCr) && !texto.contains(kLf))
        return texto;
    QString t;
    t.reserve(texto.size());
    for (QChar c : texto)
        if (c != kCr && c != kLf)
            t.append(c);
    return t;
}

// A decimal number in the module's number format: optional blanks around it,
// an optional sign, digits with at most one decimal separator and an optional
// exponent. Parsed without the C library's locale, so the same text always
// gives the same value.
bool converteNumero(const QString &texto, double &valor)
{
    const QChar separador = core::moduleFormat().decimalSeparator;
    qsizetype i = 0;
    qsizetype fim = texto.size();
    while (i < fim && texto.at(i) == kBlank)
        ++i;
    while (fim > i && texto.at(fim - 1) == kBlank)
        --fim;
    if (i == fim)
        return false;

    // from_chars knows only '.' as separator and takes no leading '+', so the number is rebuilt
    // with a dot and the sign is kept apart. With ',' as module separator, " -12,5 " becomes
    // "12.5" and gives -12.5.
    std::string numero;
    numero.reserve(static_cast<size_t>(fim - i) + 1);
    bool negativo = false;
    if (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')) {
        negativo = texto.at(i) == QLatin1Char('-');
        ++i;
    }
    int digitos = 0;
    for (; i < fim && ehDigito(texto.at(i)); ++i, ++digitos)
        numero.push_back(static_cast<char>(texto.at(i).unicode()));
    if (i < fim && texto.at(i) == separador) {
        numero.push_back('.');
        for (++i; i < fim && ehDigito(texto.at(i)); ++i, ++digitos)
            numero.push_back(static_cast<char>(texto.at(i).unicode()));
    }
    // Digits on one side of the separator are enough, but a lone sign or separator is no number.
    if (digitos == 0)
        return false;
    if (i < fim && (texto.at(i) == QLatin1Char('e') || texto.at(i) == QLatin1Char('E'))) {
        numero.push_back('e');
        ++i;
        if (i < fim && (texto.at(i) == QLatin1Char('+') || texto.at(i) == QLatin1Char('-')))
            numero.push_back(static_cast<char>(texto.at(i++).unicode()));
        int expoente = 0;
        for (; i < fim && ehDigito(texto.at(i)); ++i, ++expoente)
            numero.push_back(static_cast<char>(texto.at(i).unicode()));
        if (expoente == 0)
            return false;
    }
    if (i != fim)
        return false;

    // Text left over, a value out of range or an infinite one counts as unreadable, and valor then
    // keeps what the caller had in it.
    double v = 0.0;
    const char *const inicio = numero.data();
    const char *const final = inicio + numero.size();
    const auto [fimLido, erro] = std::from_chars(inicio, final, v, std::chars_format::general);
    if (erro != std::errc() || fimLido != final || !std::isfinite(v))
        return false;
    valor = negativo ? -v : v;
    return true;
}

// Stops at the largest value: a scale at rest can repeat its weight without end, and a signed
// overflow would be undefined.
void soma(qint32 &contador)
{
    if (contador < std::numeric_limits<qint32>::max())
        ++contador;
}

} // namespace

// Goes back to the saved weight and flag, so a frame that cannot be used does not disturb the
// reading shown.
void TBalanca::restaura()
{
    FPeso = FPesoAnterior;
    FPesoEstavel = FPesoEstavelAnterior;
}

QString TBalanca::SomenteDigitos(const QString &texto)
{
    QString digitos;
    digitos.reserve(texto.size());
    for (QChar c : texto)
        if (ehDigito(c))
            digitos.append(c);
    return digitos;
}

double TBalanca::FatorDecimal() const
{
    return std::pow(10.0, FCasasDecimaisPeso);
}

QString TBalanca::LerCaracterEstabilizacao(const QString &frame) const
{
    // Counted in the frame as received, line breaks included.
    return copia(frame, FPosicaoCaracterEstabilizacao, 1);
}

// A numeric field of a frame: the first ',' and '.' are dropped; anything but
// digits, blanks and one further dot makes the field unreadable.
bool TBalanca::LerCampoNumerico(QString campo, double &numero)
{
    // "012,34" becomes 1234, since the decimals are applied later by FatorDecimal. A minus sign
    // fails the comparison below, and so does a letter; a blank between digits passes it but is
    // refused by converteNumero.
    removePrimeiro(campo, QLatin1Char(','));
    removePrimeiro(campo, QLatin1Char('.'));
    QString v = campo;
    removePrimeiro(v, QLatin1Char('.'));
    v.remove(kBlank);
    if (SomenteDigitos(campo) != v)
        return false;
    return converteNumero(campo, numero);
}

// Positions count in the frame without line breaks, unlike the stability character's. With two
// decimal places a field "012,34" gives 1234 / 100 = 12.34; an unreadable field repeats the
// previous weight.
double TBalanca::ExtrairPeso(const QString &frame) const
{
    double numero = 0.0;
    if (!LerCampoNumerico(copia(semQuebrasDeLinha(frame), FPosicaoInicioPeso, FTamanhoPeso), numero))
        return FPesoAnterior;
    const double fator = FatorDecimal();
    // A strongly negative number of decimals makes the power underflow to 0, which must not become
    // a divisor.
    if (fator == 0.0)
        return FPesoAnterior;
    const double peso = numero / fator;
    return std::isfinite(peso) ? peso : FPesoAnterior;
}

// Also moves FPosicaoInicioPeso, so it must run before ExtrairPeso on the same frame. For "12
// 00345" with the indicator at 1, the blank has index 2, the length is 3 and the weight starts at
// 4. An unreadable number returns the previous one, which processar takes as the same weighing.
double TBalanca::ExtrairSequenciaPesagem(const QString &frame)
{
    const QString t = semQuebrasDeLinha(frame);
    const QString r = copia(t, FPosicaoInicioIndicadorPesagem, std::numeric_limits<qint32>::max());
    // The number runs up to the first blank; the weight starts after it.
    FTamanhoIndicadorPesagem = static_cast<qint16>(r.indexOf(kBlank) + 1);
    FPosicaoInicioPeso =
        static_cast<qint16>(FPosicaoInicioIndicadorPesagem + FTamanhoIndicadorPesagem);
    double numero = 0.0;
    if (!LerCampoNumerico(copia(t, FPosicaoInicioIndicadorPesagem, FTamanhoIndicadorPesagem),
                          numero))
        return vSeqPesagemAnterior;
    return numero;
}

// "[U012.5]" gives 12.5, not stable. nullopt means that nothing was left to read and makes
// processar restore the old values; text that is no number gives FPesoAnterior instead.
std::optional<double> TBalanca::ExtrairPesoProtocolo(const QString &frame)
{
    QString t = semQuebrasDeLinha(frame);
    removePrimeiro(t, QLatin1Char('['));
    removePrimeiro(t, QLatin1Char(']'));
    t.replace(QLatin1Char('.'), core::moduleFormat().decimalSeparator);
    if (t.isEmpty())
        return std::nullopt;

    const QChar primeiro = t.at(0);
    FPesoEstavel = primeiro == QLatin1Char('-') || ehDigito(primeiro);
    if (primeiro == QLatin1Char('U'))
        t.remove(0, 1);

    double valor = 0.0;
    if (!converteNumero(t, valor))
        return FPesoAnterior;

    if (valor == FPesoAnterior)
        soma(QuantidadeVezesPesoVerificado);
    else
        QuantidadeVezesPesoVerificado = 0;
    // The repeat count can only withdraw the flag set from the first character, never grant it:
    // without the scale's own stability sign, both have to agree.
    if (FUtilizaEstabilizacaoBalanca == 0 &&
        QuantidadeVezesPesoVerificado < FQuantidadeVerificacoesPeso)
        FPesoEstavel = false;
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = false;
    // FPeso still holds the weight shown so far, not valor. processar falls back to FPesoAnterior
    // while the new value is unconfirmed, so storing valor here would show it at once.
    FPesoAnterior = FPeso;
    return valor;
}

void TBalanca::processarString(const QString &stringBalanca)
{
    try {
        processar(stringBalanca);
    } catch (...) {
        restaura();
    }
}

void TBalanca::processar(const QString &frame)
{
    FStringProcessada = false;

    // A buffer size of 0 switches the length check off.
    if (FTamanhoBuffer > 0 && frame.size() != FTamanhoBuffer) {
        restaura();
        return;
    }

    // The frame that brings a new weighing number only resets the weight; its own weight field is
    // not read, and the next frame with that number supplies the first weight.
    if (FFormaEnvioPeso == 1) {
        const double sequencia = ExtrairSequenciaPesagem(frame);
        if (sequencia != vSeqPesagemAnterior) {
            // A new weighing starts at zero.
            FPesoAnterior = FPeso;
            FPesoEstavel = true;
            FPeso = 0.0;
            QuantidadeVezesPesoVerificado = 0;
            FStringProcessada = true;
            vSeqPesagemAnterior = sequencia;
            return;
        }
    }

    const bool protocolo = FProtocoloCapturaPeso == 2;
    if (protocolo) {
        // The checks work on a copy, as ExtrairPesoProtocolo needs the frame whole. One pair of
        // brackets, one dot and a U directly at the start are allowed; "1U2.5" is rejected.
        QString t = frame;
        removePrimeiro(t, QLatin1Char('['));
        removePrimeiro(t, QLatin1Char(']'));
        const bool maisColchetes = t.contains(QLatin1Char('[')) || t.contains(QLatin1Char(']'));
        removePrimeiro(t, QLatin1Char('.'));
        const bool maisPontos = t.contains(QLatin1Char('.'));
        const bool statusForaDoInicio = t.indexOf(QLatin1Char('U'), 1) >= 0;
        if (maisColchetes || maisPontos || statusForaDoInicio) {
            restaura();
            return;
        }
        removePrimeiro(t, QLatin1Char('U'));
        if (t.contains(QLatin1Char('U'))) {
            restaura();
            return;
        }
        FStringProcessada = true;
    }

    if (protocolo) {
        const std::optional<double> peso = ExtrairPesoProtocolo(frame);
        if (!peso) {
            restaura();
            return;
        }
        FPeso = *peso;

        // Published only once the same value has been read three times in a row.
        if (FPeso == FPesoAnteriorChecagem)
            soma(QuantidadeChecagemPeso);
        else
            QuantidadeChecagemPeso = 0;
        FPesoAnteriorChecagem = FPeso;
        if (QuantidadeChecagemPeso >= 2) {
            FStringProcessada = true;
        } else {
            // Showing 5 and then reading 7, 7, 7: the first two readings put 5 back, the third
            // brings the count to 2 and 7 stays.
            FPeso = FPesoAnterior;
            FPesoEstavelAnterior = FPesoEstavel;
            FStringProcessada = false;
        }
        return;
    }

    FPeso = ExtrairPeso(frame);
    if (FPeso == FPesoAnterior)
        soma(QuantidadeVezesPesoVerificado);
    else
        QuantidadeVezesPesoVerificado = 0;

    // The first matching rule decides. With three verifications required, a new weight starts the
    // count at 0 and becomes stable at its fourth equal reading.
    if (FFormaEnvioPeso == 1)
        FPesoEstavel = true;
    else if (FUtilizaEstabilizacaoBalanca == 1 &&
             LerCaracterEstabilizacao(frame) == FCaracterPesoEstavel)
        FPesoEstavel = true;
    else if (FUtilizaEstabilizacaoBalanca == 0 &&
             QuantidadeVezesPesoVerificado >= FQuantidadeVerificacoesPeso)
        FPesoEstavel = true;
    else
        FPesoEstavel = false;
    // Needed because a count of 0 already satisfies a requirement of 0, which would make every
    // weight stable. The PRT1 setting comes after it and overrides it.
    if (FQuantidadeVerificacoesPeso == 0 && FUtilizaEstabilizacaoBalanca == 0)
        FPesoEstavel = false;
    if (FUtilizaProtocoloPrt1)
        FPesoEstavel = true;

    // Saved only once the frame is fully read, as these are the values restaura goes back to.
    FPesoAnterior = FPeso;
    FPesoEstavelAnterior = FPesoEstavel;
    FStringProcessada = true;
}

void TBalanca::geraStringLeitura(const QString &str, QString &result)
{
    try {
        // Without a configured size, frames of 25 characters are cut. While fewer than n
        // characters have gathered, result stays as the caller passed it.
        const qint64 n = FTamanhoBuffer != 0 ? FTamanhoBuffer : 25;
        FStringSerial += str;
        if (FStringSerial.size() < n)
            return;

        qsizetype p = 0;
        for (qsizetype i = 0; i < FStringSerial.size(); ++i) {
            if (FStringSerial.at(i).unicode() == FCaracterInicioString) {
                p = i + 1;
                break;
            }
        }

        if (p == 0) {
            result.clear();
        } else {
            // The start character is not part of the frame; the frame is the
            // n characters after it, line ends included.
            const QString frame = copia(FStringSerial, p + 1, n);
            if (n > 0 && frame.size() == n) {
                result = frame;
                // Drops what came before the start character, that character and the frame. With n
                // = 5 and '$' as start, "xx$12345$1" has p = 3: the frame is "12345", 8 characters
                // go and "$1" waits for the next call.
                FStringSerial.remove(0, p + n);
            } else {
                // The frame is still incomplete: only the text before the start character goes, so
                // the search finds it again when more arrives.
                FStringSerial.remove(0, p - 1);
                result.clear();
            }
        }

        // Keeps the newest 200 characters, so that text without a start character cannot pile up.
        constexpr qsizetype kMaximo = 200;
        if (FStringSerial.size() > kMaximo)
            FStringSerial.remove(0, FStringSerial.size() - kMaximo);
    } catch (...) {
        FStringSerial.clear();
        result.clear();
    }
}

// Call before frames are processed. When the scale sends weighing numbers (FFormaEnvioPeso 1), the
// weight position set here is replaced for each frame that reaches ExtrairSequenciaPesagem.
void SetarConfiguracaoBalancaGenerica(TBalanca &balanca, const TParametrizacaoPeriferico &parametro)
{
    balanca.setPosicaoCaracterEstabilizacao(static_cast<qint16>(parametro.PosicoesInicioEstab));
    balanca.setCaracterPesoEstavel(parametro.CaracterEstab);
    balanca.setPosicaoInicioPeso(static_cast<qint16>(parametro.PosicoesInicioPeso));
    balanca.setTamanhoPeso(static_cast<qint16>(parametro.TamanhoString));
    balanca.setCasasDecimaisPeso(static_cast<qint16>(parametro.NumeroDecimais));
    balanca.setUtilizaEstabilizacaoBalanca(
        static_cast<qint16>(parametro.UtilizaEstabilizacaoBalanca));
    balanca.setQuantidadeVerificacoesPeso(static_cast<qint16>(parametro.QuantidadeVerificacaoPeso));
    balanca.setUtilizaProtocoloPrt1(parametro.protocoloBalancaPrix == 1);
    // Used twice: as the length processar demands and as the length geraStringLeitura cuts, so
    // both have to get the same value.
    balanca.setTamanhoBuffer(static_cast<qint16>(parametro.TamanhoBuffer));
    balanca.setCaracterInicioString(parametro.CaracterInicio);
}
