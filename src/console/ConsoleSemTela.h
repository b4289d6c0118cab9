#pragma once

#include "NucleoConsole.h"

#include "platform/db/Query.h"

#include <QDate>
#include <QObject>
#include <QTextStream>

#include <memory>
#include <optional>

class QIODevice;

// The production console without a screen: runs one line chosen by its id
// as "Iniciar" would, writes one line per event row the line records
// (creation time, pre-label id, box string, message; tab-separated) to its
// output, and the status texts and the worker's diagnostics to its
// diagnostics. Stops as "Parar" would when asked, or once a number of boxes
// has been handled.
//
// Event rows are those this console's line records, whichever line each
// carries (a box read here whose pre-label belongs to another line is
// recorded under that line), and no other station's.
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
    // reason when the line cannot start (the workstation has no parameters in
    // the plant, the worker's construction failed); nothing runs then.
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
    class RegistrosGravados;

    void verificarEstacao();
    void imprimirNovosRegistros(bool contarCaixas);
    void encerrar(int codigo);

    Opcoes m_opcoes;
    QTextStream m_saida;
    QTextStream m_diagnostico;
    // The status text last written: the console sets some texts twice on
    // its way (a stop and its worker's end both say "Parado").
    QString m_ultimoStatus;
    db::Query m_registros;
    std::unique_ptr<RegistrosGravados> m_gravados;
    int m_caixas = 0;
    QString m_stringAnterior;
    bool m_iniciado = false;
    bool m_pedidoParar = false;
    bool m_encerrado = false;
};
