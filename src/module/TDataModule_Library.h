#pragma once

#include "platform/db/Database.h"
#include "platform/ui/LanguageDispatcher.h"
#include "platform/ui/Localizer.h"

#include <QString>

// The module's shared, non-visual container: the one connection "Data_Base"
// every statement runs on, the interface-language dispatcher and the
// toolkit's localizer.
class TDataModule_Library {
public:
    // appDir: folder of the host's executable, where the optional translation
    // file lives.
    explicit TDataModule_Library(const QString &appDir);
    ~TDataModule_Library();
    TDataModule_Library(const TDataModule_Library &) = delete;
    TDataModule_Library &operator=(const TDataModule_Library &) = delete;

    void DataModuleCreate(const QString &appDir);
    // Runs after the connection opened itself from its parameter list.
    void Database1AfterConnect(db::Database &sender);
    void SetEmpresa(double codigo);

    db::Database Database1;
    ui::LanguageDispatcher siLangDispatcher_Main;
    ui::Localizer cxLocalizer;

    static const QStringList &designTimeParams();
};

// Set while the library is loaded.
extern TDataModule_Library *DataModule_Library;
