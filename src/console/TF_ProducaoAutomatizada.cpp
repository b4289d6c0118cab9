#include "TF_ProducaoAutomatizada.h"

#include "console/ConsoleStatements.h"
#include "module/ExceptionGuard.h"

TF_ProducaoAutomatizada *F_ProducaoAutomatizada = nullptr;

TF_ProducaoAutomatizada::TF_ProducaoAutomatizada(QWidget *parent)
    : QDialog(parent, Qt::Window), Q_Empresa(QStringLiteral("Data_Base"))
{
    setObjectName(QStringLiteral("F_ProducaoAutomatizada"));
    resize(1137, 568);
    Q_Empresa.setSql(ConsoleStatements::Q_Empresa());
}

TF_ProducaoAutomatizada::~TF_ProducaoAutomatizada()
{
    if (F_ProducaoAutomatizada == this)
        F_ProducaoAutomatizada = nullptr;
}

void TF_ProducaoAutomatizada::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    runGuarded([this] { FormShow(); });
}

void TF_ProducaoAutomatizada::FormShow()
{
    Q_Empresa.close();
    Q_Empresa.open();
    const bool asuan = !Q_Empresa.isEmpty()
        && Q_Empresa.fieldByName(QStringLiteral("FORNECEDOR_ESTEIRA_AUTOMAT")).asString()
            == QLatin1String("Asuan");
    setWindowTitle(asuan ? QStringLiteral("Produção Automática - Asuan")
                         : QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
}
