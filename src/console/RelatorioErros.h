#pragma once

#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <memory>

// The console's error-code table ("Tabela de Erros do PLC / ERP"): the
// statement that lists the codes, the company logo of the header and the
// report drawn from the rows. One lives with each console, so the logo is
// read once per console.
class RelatorioErros : public QObject {
    Q_OBJECT
public:
    explicit RelatorioErros(QObject *parent = nullptr);

    static const QString &Titulo();
    // The codes as fixed rows of the one-row dummy table, in report order.
    static QStringList SqlListError();

    // Builds the report from Q_ListError's rows (the statement is opened
    // by the caller); the header's logo is loaded first.
    std::unique_ptr<report::Report> ppRListError();
    void ppRListErrorBeforePrint();

    db::Query Q_ListError;

    // The header's picture: shown when visible; its tag is 1 once the logo
    // was loaded.
    struct Imagem {
        QImage picture;
        bool visible = true;
        int tag = 0;
    } ppImage2;
};
