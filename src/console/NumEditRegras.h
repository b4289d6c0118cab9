#pragma once

#include <QChar>
#include <QString>

// The rules of the numeric edit control, kept apart from the widget: how its
// text reads as a number and back, and what each typed character does.
namespace NumEditRegras {

// The number in a text: digits and the first decimal separator count, every
// other character (thousands separators included) is dropped; a leading "-"
// makes it negative. The control's own name (its design-time placeholder)
// reads as 0.
double TextoParaValor(const QString &texto, const QString &nomeComponente, QChar separadorDecimal);

// Fixed notation with `decimais` places, as the text is edited.
QString ValorParaTexto(double valor, int decimais, QChar separadorDecimal);

// With thousands separators, as the control shows it when not focused.
QString TextoFormatado(double valor, int decimais, QChar separadorDecimal, QChar separadorMilhar);

// The edit's text, caret and selection.
struct Edicao {
    QString texto;
    int cursor = 0;
    int selecaoInicio = 0;
    int selecaoTamanho = 0;
};

enum class Efeito {
    Recusada,  // dropped, with the system's beep
    Aplicada,  // `edicao` is the new state
    Repassada, // the edit's own handling (copy, paste, cut)
};

struct Resultado {
    Efeito efeito = Efeito::Recusada;
    Edicao edicao;
};

// One typed character: Backspace is '\b', Ctrl+C, Ctrl+V and Ctrl+X their
// control characters.
Resultado Tecla(const Edicao &atual, QChar tecla, int decimais, QChar separadorDecimal,
                const QString &nomeComponente);

} // namespace NumEditRegras
