#pragma once

#include <QString>

#include <stdexcept>

class TThreadLeitura;

// Where a line's boxes come from: one kind per conveyor supplier (the
// "Aplipack" controller's link, the "Torfresma" controller's connections,
// the "Asuan" controller's tags, a bar-code reader and a scale). Each kind
// is set up in its own way, on the user-interface thread, before the worker
// starts; the worker then only asks it for boxes.
//
// LeCaixa and EnviaControlador run on the worker's thread and sleep on the
// thread-safe received-text holders of the console (or the tags), never on
// a device. fechar runs on the user-interface thread, except for a source
// the worker owns alone (the tags), which the worker closes as it ends.
class FonteCaixa {
public:
    virtual ~FonteCaixa() = default;

    // Waits for the next box and returns its box string; empty when the
    // worker is asked to stop or nothing came (a repeat that was ignored, a
    // controller with no new box after a short pause). May set w.vERRO.
    virtual QString LeCaixa(TThreadLeitura &w) = 0;
    // A reply to a controller that takes replies (only "Torfresma" does), on
    // the connection the box in progress came on. Throws when that
    // connection is gone.
    virtual void EnviaControlador(TThreadLeitura &, const QString &)
    {
        throw std::logic_error("this line's box source takes no replies");
    }
    // Closes what the set-up opened; never throws.
    virtual void fechar() = 0;
};
