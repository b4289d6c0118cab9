#pragma once

#include <QDialog>

class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;

// Base of the shared library's screens: a fixed-size window centred on the
// screen with the standard white tool bar at the top. Derived screens put
// their buttons in the tool bar and their controls in the client area.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    QFrame *Panel_ToolBar = nullptr;
    QFrame *Panel_TopToolBar = nullptr;
    QFrame *ToolBar1 = nullptr;
    QFrame *Panel_Separator_1 = nullptr;
    QFrame *Bevel_Panel = nullptr;

protected:
    // Adds a tool-bar button (70 by 26) before the spacer's end.
    QToolButton *adicionaBotao(const QString &name, const QString &caption, const QString &hint,
                               const QIcon &icon);
    // Where derived screens lay out their controls.
    QVBoxLayout *areaCliente() const { return m_areaCliente; }

    void showEvent(QShowEvent *event) override;

private:
    QHBoxLayout *m_botoes = nullptr;
    QVBoxLayout *m_areaCliente = nullptr;
    bool m_centralizada = false;
};
