#include "TNumEdit.h"

#include "console/NumEditRegras.h"

#include "platform/core/FormatSettings.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QTimer>

TNumEdit::TNumEdit(QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(0);
}

QChar TNumEdit::separadorDecimal() const
{
    return core::moduleFormat().decimalSeparator;
}

void TNumEdit::setDecimals(int decimals)
{
    const double valor = Value();
    m_decimals = qBound(0, decimals, 255);
    setValue(valor);
}

void TNumEdit::setShowSeparator(bool show)
{
    m_showSeparator = show;
    update();
}

double TNumEdit::Value() const
{
    return NumEditRegras::TextoParaValor(text(), objectName(), separadorDecimal());
}

void TNumEdit::setValue(double value)
{
    setText(NumEditRegras::ValorParaTexto(value, m_decimals, separadorDecimal()));
    update();
}

QString TNumEdit::displayText_() const
{
    if (!m_showSeparator)
        return NumEditRegras::ValorParaTexto(Value(), m_decimals, separadorDecimal());
    return NumEditRegras::TextoFormatado(Value(), m_decimals, separadorDecimal(),
                                         core::moduleFormat().thousandSeparator);
}

bool TNumEdit::dentroDaFaixa() const
{
    if (m_minValue == 0 && m_maxValue == 0)
        return true;
    const double v = Value();
    return m_minValue <= v && v <= m_maxValue;
}

void TNumEdit::keyPressEvent(QKeyEvent *event)
{
    if (OnKeyDown && OnKeyDown(event))
        return;
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Paste) ||
        event->matches(QKeySequence::Cut)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const QString typed = event->text();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (typed.size() != 1 || (!typed[0].isPrint() && typed[0] != QChar(0x08)) || ctrl) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    NumEditRegras::Edicao atual;
    atual.texto = text();
    atual.cursor = cursorPosition();
    if (hasSelectedText()) {
        atual.selecaoInicio = selectionStart();
        atual.selecaoTamanho = static_cast<int>(selectedText().size());
    } else {
        atual.selecaoInicio = atual.cursor;
    }
    const NumEditRegras::Resultado r =
        NumEditRegras::Tecla(atual, typed[0], m_decimals, separadorDecimal(), objectName());
    switch (r.efeito) {
    case NumEditRegras::Efeito::Recusada:
        QApplication::beep();
        break;
    case NumEditRegras::Efeito::Repassada:
        QLineEdit::keyPressEvent(event);
        break;
    case NumEditRegras::Efeito::Aplicada:
        if (r.edicao.texto != text())
            setText(r.edicao.texto);
        if (r.edicao.selecaoTamanho > 0)
            setSelection(r.edicao.selecaoInicio, r.edicao.selecaoTamanho);
        else
            setCursorPosition(r.edicao.cursor);
        break;
    }
    event->accept();
}

void TNumEdit::focusInEvent(QFocusEvent *event)
{
    setText(NumEditRegras::ValorParaTexto(Value(), m_decimals, separadorDecimal()));
    QLineEdit::focusInEvent(event);
    selectAll();
    m_selecionarNoClique = event->reason() == Qt::MouseFocusReason;
    emit OnEnter();
}

void TNumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (!dentroDaFaixa()) {
        if (isSignalConnected(QMetaMethod::fromSignal(&TNumEdit::OnOutOfRange)))
            emit OnOutOfRange(this);
        else
            QApplication::beep();
        // The focus goes back once the move that took it is over.
        QTimer::singleShot(0, this, [this] {
            setFocus(Qt::OtherFocusReason);
            selectAll();
        });
        return;
    }
    update();
    emit OnExit();
}

void TNumEdit::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    if (m_selecionarNoClique)
        selectAll();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (m_selecionarNoClique) {
        selectAll();
        m_selecionarNoClique = false;
    }
}

void TNumEdit::paintEvent(QPaintEvent *event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame option;
    initStyleOption(&option);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &option, &p, this);
    QRect area = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    area = area.marginsRemoved(textMargins()).adjusted(2, 0, -2, 0);
    p.setFont(font());
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    p.drawText(area, static_cast<int>(horizontal | Qt::AlignVCenter), displayText_());
}
