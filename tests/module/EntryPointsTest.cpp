// Drives the module through its three exported entry points, loaded by path
// as the host loads it.

#include "support/PlantFixture.h"

#include "console/TF_ProducaoAutomatizada.h"
#include "dialogs/TF_PesquisaGlobal.h"
#include "dialogs/TF_PesquisaGlobal2.h"
#include "dialogs/TF_PesquisaGlobal5.h"
#include "dialogs/TF_PesquisaGlobal5Report.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/TrabalhosEtiqueta.h"
#include "base/ExceptionGuard.h"
#include "module/TDataModule_Library.h"
#include "dialogs/TF_Erro.h"
#include "module/VerificacaoRelogio.h"
#include "platform/db/Error.h"
#include "platform/ui/OperatorDialogs.h"
#include "support/RecordingDialogs.h"
#include "support/ScopedSettings.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <stdexcept>

namespace {

// The operator's click: press and release arrive through the application
// object, as they do from the window system.
void click(QWidget &widget)
{
    const QPointF at = QRectF(widget.rect()).center();
    const QPointF global = widget.mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
}

class EntryPointsTest : public PlantFixture {
protected:
    void SetUp() override
    {
        ui::setDialogs(&dialogs);
        PlantFixture::SetUp();
        // The host's connection is its own; the fixture's registration would
        // clash with the module's "Data_Base".
        database.reset();
        handle = dlopen(PRODUCAO_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        DBSync = reinterpret_cast<void (*)(std::int32_t, void *, std::int32_t)>(dlsym(handle, "DBSync"));
        Ex = reinterpret_cast<void (*)(std::int32_t, std::uint8_t)>(dlsym(handle, "Ex_F_ProducaoAutomatizada"));
        LibExit = reinterpret_cast<void (*)()>(dlsym(handle, "LibExit"));
        ASSERT_TRUE(DBSync && Ex && LibExit);
    }
    void TearDown() override
    {
        if (DataModule_Library)
            LibExit();
        if (handle)
            dlclose(handle);
        setRelogioLocal(nullptr);
        ui::setDialogs(nullptr);
        PlantFixture::TearDown();
    }

    void hostWrites(const QString &name, const QString &value, int order)
    {
        engine->queryNative(QStringLiteral("INSERT INTO \"ZAVRA.ZAVRA_SESSION\"(NAME, C_VALUE, N_VALUE) VALUES (?, ?, ?)"),
                            {core::Variant::fromString(name), core::Variant::fromString(value),
                             core::Variant::fromInt(order)});
    }

    // Opens the console and records what showed up; a modal console is
    // closed as soon as it is on screen.
    struct Shown {
        bool console = false;
        QString caption;
        QString error; // what the error dialog showed, if it came up
    };
    Shown openConsole(std::uint8_t modalFlag)
    {
        Shown shown;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *w = qobject_cast<TF_ProducaoAutomatizada *>(modal)) {
                shown.console = true;
                shown.caption = w->windowTitle();
                w->close();
            }
        });
        poll.start();
        dialogs.shown.clear();
        Ex(0, modalFlag);
        // A modeless console's show handler may raise the error dialog.
        QApplication::processEvents();
        if (dialogs.shown.contains(QStringLiteral("F_Erro")))
            shown.error = F_Erro->sMensagemTecnica;
        if (modalFlag == 0 && F_ProducaoAutomatizada) {
            shown.console = F_ProducaoAutomatizada->isVisible();
            shown.caption = F_ProducaoAutomatizada->windowTitle();
            F_ProducaoAutomatizada->close();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return shown;
    }

    ui::RecordingDialogs dialogs;
    void *handle = nullptr;
    void (*DBSync)(std::int32_t, void *, std::int32_t) = nullptr;
    void (*Ex)(std::int32_t, std::uint8_t) = nullptr;
    void (*LibExit)() = nullptr;
};

TEST_F(EntryPointsTest, LoadCreatesTheSharedObjectsAndLibExitFreesThem)
{
    ASSERT_NE(DataModule_Library, nullptr);
    EXPECT_NE(F_Erro, nullptr);
    EXPECT_NE(F_PesquisaGlobal, nullptr);
    EXPECT_NE(F_PesquisaGlobal2, nullptr);
    EXPECT_NE(F_PesquisaGlobal5, nullptr);
    EXPECT_NE(F_PesquisaGlobal5Report, nullptr);
    EXPECT_FALSE(F_PesquisaGlobal5Report->isVisible()) << "created, none shown";
    EXPECT_NE(db::Database::find(QStringLiteral("data_base")), nullptr);
    LibExit();
    EXPECT_EQ(DataModule_Library, nullptr);
    EXPECT_EQ(F_Erro, nullptr);
    EXPECT_EQ(F_PesquisaGlobal, nullptr);
    EXPECT_EQ(F_PesquisaGlobal2, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5, nullptr);
    EXPECT_EQ(F_PesquisaGlobal5Report, nullptr);
    EXPECT_EQ(db::Database::find(QStringLiteral("Data_Base")), nullptr);
}

TEST_F(EntryPointsTest, LibExitStopsTheLabelJobsAndWaitsForThem)
{
    DBSync(0, engine.get(), 0);
    ScopedSettings settings;
    settings.set(QStringLiteral("printing/timeout_seconds"), QStringLiteral("1"));
    // A printer that takes part of the first label and then stalls.
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("impressora"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int leitor = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(leitor, 0);
    engine->queryNative(
        QStringLiteral("INSERT INTO \"ZAVRA_VEN.LAYOUT_EXP\" (ID_LAYOUT_EXP, DESCRICAO, SQL, "
                       "ATIVO, NOVO_LAYOUT, LAYOUT_ETIQUETA) VALUES (90, 'Teste', "
                       "'SELECT 1 X FROM DUAL', 1, 1, ?)"),
        {core::Variant::fromString(QString(300 * 1024, QLatin1Char('Z')) +
                                 QStringLiteral("<<X>>"))});
    TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 50; // far more than the wait allows, unless they are cancelled
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.idLayoutImpressao = 90;
    e.portaImpressora = fifo;
    auto job = TGeraEtiquetaTesteira::CriarEtq(e, false);
    pollfd chegou{leitor, POLLIN, 0};
    ASSERT_EQ(::poll(&chegou, 1, 10000), 1);

    LibExit();
    ::close(leitor);
    EXPECT_TRUE(job->processoTerminado());
    EXPECT_EQ(TrabalhosEtiqueta::emAndamento(), 0);
    EXPECT_EQ(DataModule_Library, nullptr);
}

TEST_F(EntryPointsTest, DBSyncTakesTheSessionParametersOnce)
{
    hostWrites(QStringLiteral("*BDE*USER NAME"), QStringLiteral("ZAVRA"), 2);
    hostWrites(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    hostWrites(QStringLiteral("*BDE*DEFAULT COMPANY*BDE*"), QStringLiteral("7"), 3);
    DBSync(0, engine.get(), 0);
    db::Database &d = DataModule_Library->Database1;
    EXPECT_EQ(d.handle(), engine.get());
    EXPECT_EQ(d.params(), (QStringList{QStringLiteral("LANGUAGE=3"), QStringLiteral("USER NAME=ZAVRA"),
                                       QStringLiteral("DEFAULT COMPANY=7")}));
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 3);
    // Adopting runs no connection set-up.
    EXPECT_FALSE(engine->isRoleEnabled(QStringLiteral("ZAVRA_USER")));

    // The rows were consumed: a second call empties the list and the language falls back.
    DBSync(0, engine.get(), 0);
    EXPECT_TRUE(d.params().isEmpty());
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
    EXPECT_EQ(d.handle(), engine.get());

    hostWrites(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("PT"), 1);
    DBSync(0, engine.get(), 0);
    EXPECT_EQ(DataModule_Library->siLangDispatcher_Main.activeLanguage(), 1);
}

TEST_F(EntryPointsTest, DBSyncRefusesAHandleOfAnotherSession)
{
    auto foreign = plantdb::open(QStringLiteral(":memory:"), QStringLiteral("Outra"));
    try {
        DBSync(0, foreign.get(), 0);
        ADD_FAILURE() << "accepted";
    } catch (const db::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Database handle owned by a different session"));
    }
}

TEST_F(EntryPointsTest, ModalConsoleGuardsTheClockWithInclusiveBounds)
{
    DBSync(0, engine.get(), 0);
    const double threeHours = 0.125, oneSecond = 1.0 / 86400;
    struct Row {
        double offset; // local minus server, days
        std::uint8_t flag;
        bool shown;
    };
    const QList<Row> rows{
        {threeHours, 1, true},
        {-threeHours, 1, true},
        {-(threeHours + oneSecond), 1, false},
        {threeHours + oneSecond, 255, false}, // any non-zero flag is modal
        {threeHours + oneSecond, 0, true},    // modeless: no check
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.offset);
        SCOPED_TRACE(row.flag);
        dialogs.asked.clear();
        setRelogioLocal([&] { return core::DateTime(serverNow.days() + row.offset); });
        const Shown shown = openConsole(row.flag);
        EXPECT_EQ(shown.error, QString());
        EXPECT_EQ(shown.console, row.shown);
        if (row.shown) {
            EXPECT_TRUE(dialogs.asked.isEmpty());
            EXPECT_EQ(shown.caption, QStringLiteral("Produção Automática - Conexão Balança/Leitor Serial"));
        } else {
            ASSERT_EQ(dialogs.asked.size(), 1);
            EXPECT_EQ(dialogs.asked[0].text,
                      QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
            EXPECT_EQ(dialogs.asked[0].icon, ui::Icon::Warning);
            EXPECT_EQ(dialogs.asked[0].buttons, QList<ui::Answer>{ui::Answer::Ok});
        }
    }
}

TEST_F(EntryPointsTest, ServerClockFailureKeepsTheConsoleClosed)
{
    DBSync(0, engine.get(), 0);
    engine->setClock([]() -> core::DateTime { throw db::Error(QStringLiteral("servidor fora")); });
    EXPECT_THROW(openConsole(1), std::exception);
    EXPECT_EQ(F_ProducaoAutomatizada, nullptr);
}

TEST_F(EntryPointsTest, AnErrorEscapingAnyScreenHandlerReachesTheErrorDialog)
{
    engine->queryNative(QStringLiteral("INSERT INTO \"ZAVRA.TRADUCAO_ERRO\" (ID_TRADUCAO_ERRO, TRECHO, MENSAGEM, ORDEM) "
                                       "VALUES (999, 'ORA-20999', 'Lote fechado pelo servidor.', 0)"));
    DBSync(0, engine.get(), 0);
    QWidget form;
    auto *button = new QPushButton(QStringLiteral("Gravar"), &form);
    button->resize(100, 25);
    std::function<void()> handler;
    QObject::connect(button, &QPushButton::clicked, button, [&] { handler(); });
    form.show();

    struct Row {
        const char *what;
        std::function<void()> raise;
        QString message; // what reaches the dialog; empty: nothing is shown
    };
    const QList<Row> rows{
        {"database error", [] { throw db::Error(QStringLiteral("ORA-20999: lote 12 fechado")); },
         QStringLiteral("ORA-20999: lote 12 fechado")},
        {"any other error", [] { throw std::runtime_error("ORA-20999: falha"); },
         QStringLiteral("ORA-20999: falha")},
        {"silent abort", [] { throw SilentAbort(); }, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        dialogs.shown.clear();
        F_Erro->sMensagemTecnica.clear();
        handler = row.raise;
        click(*button);
        if (row.message.isEmpty()) {
            EXPECT_TRUE(dialogs.shown.isEmpty());
            continue;
        }
        EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("F_Erro")});
        EXPECT_EQ(F_Erro->sMensagemTecnica, row.message);
        EXPECT_EQ(F_Erro->Memo1->toPlainText(), QStringLiteral("Lote fechado pelo servidor."));
    }

    // A handler the event loop runs later (a queued call, a timer) is no different.
    dialogs.shown.clear();
    QMetaObject::invokeMethod(
        button, [] { throw db::Error(QStringLiteral("ORA-20999: na fila")); }, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(button, QEvent::MetaCall);
    EXPECT_EQ(dialogs.shown, QStringList{QStringLiteral("F_Erro")});
    EXPECT_EQ(F_Erro->sMensagemTecnica, QStringLiteral("ORA-20999: na fila"));

    // The screen stays usable: the next click is handled as usual.
    bool clicked = false;
    handler = [&] { clicked = true; };
    click(*button);
    EXPECT_TRUE(clicked);
}

} // namespace
