#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class Dispositivo;

// The scale devices of a workstation, one per distinct port of its scale
// items, in the order of the station's ports: a serial port for an item that
// talks serially ("S"), a TCP client for one on the network ("I"). The
// devices belong to the owner handed to CriaListaBalanca (the console); the
// list only refers to them, so it can be copied and kept by a line worker.
//
// Thread-safety: built and used on one thread.
class ListaDeBalanca {
public:
    // Builds the list once; later calls do nothing. Database errors are
    // raised unchanged (the list then stays unbuilt).
    void CriaListaBalanca(int codigoEmpresa, const QString &nomeEstacao, QObject *dono);
    bool criada() const { return m_criada; }
    qsizetype count() const { return m_dispositivos.size(); }

    // The device at a 0-based position; std::out_of_range when the list has
    // no such position. Null when its owner has already destroyed it.
    Dispositivo *BalancaDaLista(int posicao) const;

private:
    bool m_criada = false;
    QList<QPointer<Dispositivo>> m_dispositivos;
};
