#pragma once

#include "NucleoConsole.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QObject>
#include <QTextStream>

#include <optional>

class QIODevice;

// The production console without a screen: runs one line chosen by its id
// as "Iniciar" would, writes one line per event row the line records
// (creation time, pre-label id, box string, message; tab-separated) to its
// output, and the status texts and the worker's diagnostics to its
// diagnostics. Stops as "Parar" would when asked, or once a number of boxes
// has been handled.
//
// Event rows are those of the chosen line and those without a line (a box
// whose pre-label was not found); with line 0 ("TODAS") every row.
class ConsoleSemTela : public QObject, public NucleoConsole {
    Q_OBJECT
public:
    struct Opcoes {
        double linha = 0;
        // The production date; the server's date when absent.
        std::optional<QDate> data;
        // The workstation; the computer's when empty.
        QString estacao;
        // Stop after this many handled boxes; 0 runs until stopped.
        int caixas = 0;
    };

    ConsoleSemTela(const Opcoes &opcoes, QIODevice &saida, QIODevice &diagnostico,
                   EtapasCaixa *etapas = nullptr, QObject *parent = nullptr);
    ~ConsoleSemTela() override;

    // Opens the console, chooses the line and starts it. Throws with the
    // reason when the line cannot start (the worker's construction failure
    // included); nothing runs then.
    void iniciar();
    // "Parar": stops the line; encerrado() follows once its worker ended.
    void parar();

    // Boxes handled since the start: event rows, except the label failure
    // row that follows the recording of the same box.
    int caixasTratadas() const { return m_caixas; }

signals:
    // The line stopped and its worker ended: 0 when it was asked to stop, 1
    // when the worker ended on a failure and the line did not restart.
    void encerrado(int codigo);

protected:
    void btnatualizarClick() override;
    void mostrarStatus(const QString &texto) override;
    void mostrarDiagnostico(const QString &mensagem) override;
    void trabalhoTerminou() override;
    QString nomeDaEstacao() const override;

private:
    void imprimirNovosRegistros(bool contarCaixas);
    void encerrar(int codigo);

    Opcoes m_opcoes;
    QTextStream m_saida;
    QTextStream m_diagnostico;
    db::Query m_registros;
    double m_ultimo = 0;
    int m_caixas = 0;
    QString m_stringAnterior;
    bool m_iniciado = false;
    bool m_pedidoParar = false;
    bool m_encerrado = false;
};
