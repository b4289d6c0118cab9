#include "Biblioteca.h"

#include "console/TF_ProducaoAutomatizada.h"
#include "dialogs/TF_PesquisaGlobal.h"
#include "dialogs/TF_PesquisaGlobal2.h"
#include "dialogs/TF_PesquisaGlobal5.h"
#include "dialogs/TF_PesquisaGlobal5Report.h"
#include "labels/QtMensagemPadrao.h"
#include "labels/TrabalhosEtiqueta.h"
#include "base/ExceptionGuard.h"
#include "module/TDataModule_Library.h"
#include "dialogs/TF_Erro.h"
#include "base/Utilitarios.h"
#include "module/VerificacaoRelogio.h"
#include "platform/config/Settings.h"
#include "platform/db/Engine.h"
#include "platform/core/FormatSettings.h"
#include "platform/print/PrinterTable.h"
#include "platform/serial/DeviceTable.h"
#include "platform/ui/OperatorDialogs.h"
#include "platform/ui/QtGuardedApplication.h"
#include "platform/ui/QtOperatorDialogs.h"
#include "platform/ui/QtTranslations.h"
#include "worker/EtapasPlanta.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

namespace Biblioteca {

namespace {
// The Qt message boxes, installed while the library is loaded unless the
// host (or a test) installed its own.
std::unique_ptr<ui::QtOperatorDialogs> g_dialogs;
// The operator alarm on screen, installed the same way.
std::unique_ptr<QtMensagemPadrao> g_alarme;

// Clears the module-wide variable, then frees the object.
template <typename T> void libera(T *&variavel)
{
    T *objeto = variavel;
    variavel = nullptr;
    delete objeto;
}

} // namespace

bool inicializada()
{
    return DataModule_Library != nullptr;
}

void InicializaBiblioteca()
{
    if (inicializada())
        return;
    config::setSettings(config::Settings::load());
    config::settings().applyFormat();
    ui::installQtTranslations();
    serial::deviceTable().setOverrides(config::settings().group(QStringLiteral("serial")));

    if (ui::OperatorDialogs *own = ui::setDialogs(nullptr)) {
        ui::setDialogs(own);
    } else {
        g_dialogs = std::make_unique<ui::QtOperatorDialogs>();
        ui::setDialogs(g_dialogs.get());
    }
    if (ExibidorMensagemPadrao *own = InstalarMensagemPadrao(nullptr)) {
        InstalarMensagemPadrao(own);
    } else {
        g_alarme = std::make_unique<QtMensagemPadrao>();
        InstalarMensagemPadrao(g_alarme.get());
    }

    F_PesquisaGlobal = new TF_PesquisaGlobal();
    F_PesquisaGlobal2 = new TF_PesquisaGlobal2();
    F_PesquisaGlobal5 = new TF_PesquisaGlobal5();
    F_PesquisaGlobal5Report = new TF_PesquisaGlobal5Report();
    F_Erro = new TF_Erro();
    DataModule_Library = new TDataModule_Library(QCoreApplication::applicationDirPath());
    core::moduleFormat().shortDateFormat = config::settings().value(
        QStringLiteral("format/short_date_format"), QStringLiteral("dd/mm/yyyy"));
}

void DBSync(void *handle)
{
    InicializaBiblioteca();
    setApplicationExceptionHandler([](const QString &message) {
        if (F_Erro)
            F_Erro->Translate(nullptr, message);
    });
    // Whatever escapes any handler of the module's screens comes through the
    // application object; a host with a plain one leaves only the handlers
    // that guard themselves.
    ui::QtGuardedApplication::setExceptionHandler(
        [](std::exception_ptr error) { runGuarded([&] { std::rethrow_exception(error); }); });
    if (!qobject_cast<ui::QtGuardedApplication *>(QCoreApplication::instance()))
        qWarning("The host's application object does not report errors of the module's screens");
    db::Database &database = DataModule_Library->Database1;
    database.closeDatasets();
    database.close();

    auto *engine = static_cast<db::Engine *>(handle);
    database.setHandle(engine);
    const QString parametros = LeParametrosSessao();

    // The parameter list can only be replaced while no connection is held.
    database.setHandle(nullptr);
    database.setParams(parametros.isEmpty() ? QStringList() : parametros.split(QLatin1Char('\n')));
    database.setHandle(engine);

    bool ok = false;
    const int idioma = database.paramValue(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok);
    ui::LanguageDispatcher &dispatcher = DataModule_Library->siLangDispatcher_Main;
    dispatcher.setActiveLanguage(ok && idioma >= 1 && idioma <= dispatcher.numOfLanguages() ? idioma
                                                                                            : 1);
}

void ExibeProducaoAutomatizada(TF_ProducaoAutomatizada *form, bool modal)
{
    std::unique_ptr<TF_ProducaoAutomatizada> owned(form);
    const core::DateTime servidor = DataHoraServidor();
    const core::DateTime local = RelogioLocal();
    if (!modal) {
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        owned.release();
        return;
    }
    if (!RelogioDentroDoLimite(local, servidor)) {
        ui::dialogs().ask(
            {ui::Icon::Warning,
             ui::kWarningCaption,
             QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
             {ui::Answer::Ok}});
        return;
    }
    form->exec();
}

void Ex_F_ProducaoAutomatizada(bool modal)
{
    InicializaBiblioteca();
    F_ProducaoAutomatizada = new TF_ProducaoAutomatizada();
    F_ProducaoAutomatizada->possuirEtapas(std::make_unique<EtapasPlanta>(*F_ProducaoAutomatizada));
    ExibeProducaoAutomatizada(F_ProducaoAutomatizada, modal);
}

void LibExit()
{
    // Label jobs run this library's code on the label threads, with the
    // connection and the alarm: they stop before anything goes. A job held by
    // a printer gives up within the printer time-out. Meanwhile their
    // messages go to the log rather than opening new alarms.
    if (g_alarme)
        InstalarMensagemPadrao(nullptr);
    TrabalhosEtiqueta::encerrar(print::PrinterTable::fromSettings().timeoutMs() + 5000);

    // A console left open by the host goes first: it runs on the connection.
    delete F_ProducaoAutomatizada;
    F_ProducaoAutomatizada = nullptr;

    // Nothing may reach the error dialog once it is gone.
    ui::QtGuardedApplication::setExceptionHandler(nullptr);
    setApplicationExceptionHandler(nullptr);
    libera(F_PesquisaGlobal);
    libera(F_PesquisaGlobal2);
    libera(F_PesquisaGlobal5);
    libera(F_PesquisaGlobal5Report);
    TF_Erro *erro = F_Erro;
    F_Erro = nullptr;
    delete erro;
    TDataModule_Library *dm = DataModule_Library;
    DataModule_Library = nullptr;
    delete dm;

    if (g_dialogs) {
        ui::setDialogs(nullptr);
        g_dialogs.reset();
    }
    g_alarme.reset();
}

} // namespace Biblioteca
