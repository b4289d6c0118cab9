/*
 * Sets up the module's shared connection, language dispatcher and toolkit localizer. The
 * constructor gives the connection its default parameter list and two callbacks, then tries to
 * load the optional translation file. When the connection opens itself, the after-connect callback
 * prepares the database session: it enables a role, sets the NLS parameters and selects a company,
 * in that order. SetEmpresa repeats the last of these steps to change company later. The
 * statements reach the connection through the shared name kDataBase, not through the member
 * itself.
 */
#include "TDataModule_Library.h"

#include "base/NomeConexao.h"
#include "platform/config/Settings.h"
#include "platform/db/Engine.h"
#include "platform/db/Error.h"
#include "platform/db/Query.h"
#include "plantdb/PlantDatabase.h"

#include <QDir>
#include <QFileInfo>

// InicializaBiblioteca assigns this only after the constructor has returned, so code running
// during construction still sees null. LibExit sets it to null before deleting the object, so the
// destructor runs with it null as well.
TDataModule_Library *DataModule_Library = nullptr;

namespace {

// A company code from the parameter list: 1 when missing or not a number.
double defaultCompany(const db::Database &database)
{
    bool ok = false;
    const double value = database.paramValue(QStringLiteral("DEFAULT COMPANY")).trimmed().toDouble(&ok);
    return ok ? value : 1.0;
}

} // namespace

// The parameters the connection starts with. DBSync later replaces the whole list with the
// session's own, or with an empty one, and defaultCompany then falls back to 1.
const QStringList &TDataModule_Library::designTimeParams()
{
    static const QStringList params{
        QStringLiteral("NET PROTOCOL=TNS"),          QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),       QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),         QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),      QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),           QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),         QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),     QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),            QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),            QStringLiteral("DEFAULT COMPANY=1")};
    return params;
}

TDataModule_Library::TDataModule_Library(const QString &appDir)
    : Database1(kDataBase),
      siLangDispatcher_Main({QStringLiteral("Portuguese"), QStringLiteral("Spanish"),
                             QStringLiteral("English")})
{
    Database1.params() = designTimeParams();
    // Capturing this is sound because the class cannot be copied and Database1 is a member, so the
    // callback lives no longer than the object it points to.
    Database1.afterConnect = [this](db::Database &sender) { Database1AfterConnect(sender); };
    Database1.engineFactory = [](const QString &path, const QString &session, const QString &user) {
        return plantdb::open(path, session, user);
    };
    DataModuleCreate(appDir);
}

TDataModule_Library::~TDataModule_Library()
{
    // An adopted host connection is released, never disconnected.
    Database1.closeDatasets();
    Database1.close();
}

// A file that is missing or does not load ends the method early, before a language is chosen or
// the localizer activated; neither case is reported.
void TDataModule_Library::DataModuleCreate(const QString &appDir)
{
    const QString path = QDir(appDir).filePath(QStringLiteral("traducaodevexpress.ini"));
    if (!QFileInfo::exists(path))
        return;
    if (!cxLocalizer.loadFromFile(path))
        return;
    cxLocalizer.setLanguage(1);
    cxLocalizer.setActive(true);
}

// An exception from one statement skips those after it, so a failed role leaves the NLS and
// company steps undone.
void TDataModule_Library::Database1AfterConnect(db::Database &sender)
{
    db::Query q(kDataBase);
    // The role password is a secret of the installation: it is only ever put
    // into the statement that enables the role, never logged or shown.
    const QString password = config::settings().value(QStringLiteral("database/role_password"));
    // The password is spliced in between double quotes, where a quote of its own would end it
    // early, so quotes are removed: ab"c is sent as abc.
    q.setSql(QStringLiteral("SET ROLE ZAVRA_USER IDENTIFIED BY \"%1\"")
                 .arg(QString(password).remove(QLatin1Char('"'))));
    q.execSql();
    q.setSql(QStringLiteral("BEGIN ZAVRA.SET_NLS_PARAMETERS; END;"));
    q.execSql();
    q.setSql(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"));
    // The company comes from the parameter list of the connection that has just opened.
    q.paramByName(QStringLiteral("empresa")).setAsFloat(defaultCompany(sender));
    q.execSql();
}

void TDataModule_Library::SetEmpresa(double codigo)
{
    db::Query q(kDataBase);
    q.setSql(QStringLiteral("BEGIN ZAVRA.PKG_ZAVRA.SET_EMPRESA(:empresa); END;"));
    q.paramByName(QStringLiteral("empresa")).setAsFloat(codigo);
    q.execSql();
}
