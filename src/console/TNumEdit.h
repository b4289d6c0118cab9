#pragma once

#include <QLineEdit>

#include <functional>

// A single-line edit for numbers: only numeric input is typed, the value is
// shown with thousands separators while the control has no focus, and an
// optional range is checked when the focus leaves it.
class TNumEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TNumEdit(QWidget *parent = nullptr);

    // Alignment is the edit's own alignment(), used for the painted text too.
    int Decimals() const { return m_decimals; }
    void setDecimals(int decimals);
    bool ShowSeparator() const { return m_showSeparator; }
    void setShowSeparator(bool show);
    double MinValue() const { return m_minValue; }
    void setMinValue(double value) { m_minValue = value; }
    double MaxValue() const { return m_maxValue; }
    void setMaxValue(double value) { m_maxValue = value; }

    // Read from and written to the text.
    double Value() const;
    void setValue(double value);

    // The text painted while the control has no focus.
    QString displayText_() const;
    // Whether the value may leave the control: no range (both limits 0) or
    // within it.
    bool dentroDaFaixa() const;

    // Runs first for every key pressed; returns true when it took the key.
    std::function<bool(QKeyEvent *)> OnKeyDown;

signals:
    void OnEnter();
    void OnExit();
    // The value left the range on exit; without a receiver the control beeps.
    void OnOutOfRange(QObject *sender);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QChar separadorDecimal() const;

    int m_decimals = 2;
    bool m_showSeparator = true;
    double m_minValue = 0;
    double m_maxValue = 0;
    bool m_selecionarNoClique = false;
};
