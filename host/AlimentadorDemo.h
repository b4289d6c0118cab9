#pragma once

#include "plantdb/DemoBoxGenerator.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class DemoStandIns;

namespace db {
class Engine;
}

// Hands the boxes of one demo line to its stand-in (controller, or reader
// and scale), one at a time: the next box only once the stand-in has taken
// the previous one and can take another, so no box waits in a stand-in while
// the line is stopped. At a person's pace a box follows a moment later; at
// the line's pace it follows as soon as the line has handled the previous
// one. Pre-labels are added to the demo database ahead of the boxes, through
// a connection of its own.
class AlimentadorDemo : public QObject {
    Q_OBJECT
public:
    enum class Ritmo { Pessoa, Linha };

    // `limite` boxes at most, 0 for no end; every `rejeitarACada`-th box is
    // one the line rejects (0: none).
    AlimentadorDemo(int linha, const QString &arquivoBanco, DemoStandIns &standIns, Ritmo ritmo,
                    int limite, int rejeitarACada, QObject *parent = nullptr);
    ~AlimentadorDemo() override;

    // At the line's pace: the line handled the box given last.
    void caixaTratada();

    // Milliseconds since the start at which the stand-in sent each box.
    const QList<double> &enviadas() const { return m_enviadas; }
    int caixasDadas() const { return m_gerador.boxes(); }
    // Now, on the clock of enviadas().
    double agoraMs() const { return static_cast<double>(m_relogio.nsecsElapsed()) / 1e6; }

    // The stand-ins that serve the line.
    static QStringList standInsDaLinha(int linha);

private:
    void aoLer(const QString &chave, const QString &linha);
    void aoReiniciar(const QString &chave);
    void pronto();
    void alimentar();
    void reporPreEtiquetas();

    int m_linha;
    DemoStandIns &m_standIns;
    Ritmo m_ritmo;
    int m_limite;
    std::shared_ptr<db::Engine> m_banco;
    plantdb::DemoBoxGenerator m_gerador;
    int m_reposto = 0;
    bool m_pronto = false;
    bool m_pedido = true;
    QTimer m_pausa;
    QElapsedTimer m_relogio;
    QList<double> m_enviadas;
};
