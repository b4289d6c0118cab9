#include "QtTabelaErros.h"

#include "console/RelatorioErros.h"
#include "console/TF_Preview.h"

#include <QWidget>

#include <memory>

void ExibeTabelaErros(QWidget *console)
{
    RelatorioErros *relatorio =
        console ? console->findChild<RelatorioErros *>(QStringLiteral("ppRListError"),
                                                       Qt::FindDirectChildrenOnly)
                : nullptr;
    std::unique_ptr<RelatorioErros> avulso;
    if (!relatorio) {
        relatorio = new RelatorioErros(console);
        if (!console)
            avulso.reset(relatorio);
    }
    relatorio->Q_ListError.close();
    relatorio->Q_ListError.open();
    const std::unique_ptr<report::Report> pagina = relatorio->ppRListError();

    // Released when it closes, or when showing it failed.
    struct Liberacao {
        ~Liberacao()
        {
            delete F_Preview;
            F_Preview = nullptr;
        }
    } liberacao;
    F_Preview = new TF_Preview(console);
    F_Preview->Execute(*pagina);
}
