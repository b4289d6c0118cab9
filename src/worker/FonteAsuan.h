#pragma once

#include "FonteCaixa.h"
#include "TThreadLeitura.h"
#include "platform/core/Variant.h"

#include <QString>

#include <chrono>

// The boxes of an "Asuan" line: the controller's tags, through the tag
// client library. The controller raises its identifier item while a box is
// there; the box string is in the data items, one character code each.
//
// The tag connection is the worker's own and lives in the worker's tag
// fields (TagServer, myconnectionhandle, itensRegistrados, ...): it is set
// up on the user-interface thread as the worker is built, used by the
// worker's thread while it runs, and closed by the worker as it ends (or on
// the user-interface thread when the worker never ran). One thread uses it
// at a time.
class FonteAsuan : public FonteCaixa {
public:
    explicit FonteAsuan(TThreadLeitura &w);

    // Loads the library (the installed one when carregaTags is empty), reads the station's tag
    // parameters, connects to the tag server and registers the items. Failures are recorded (the
    // worker's error row, the console's error flags), never thrown.
    void ConfiguraTags(const TThreadLeitura::CarregaBibliotecaTags &carregaTags);
    // Writes a text to a registered item; false when the controller did not
    // take it. True without a library: there is nothing to write to.
    bool EscreveTag(int item, const QString &texto);
    void FechaTags();

    QString LeCaixa(TThreadLeitura &w) override;
    void fechar() override { FechaTags(); }

    // Pause between two looks at a controller that has no new box.
    static constexpr std::chrono::milliseconds kIntervaloTags{50};

private:
    void ConectaServidorTags(const QString &servidor);
    void AdicionaTag(const QString &nome, int item);
    void FalhaDeConfiguracao(const QString &erro, const core::Variant &linha);
    // The value of a registered item; throws when it cannot be read.
    core::Variant leTag(int item) const;

    TThreadLeitura &m_w;
};
