#include "PlantReader.h"

#include "PlantFile.h"

#include "base/NomeConexao.h"
#include "plantdb/PlantDatabase.h"
#include "platform/db/Database.h"
#include "platform/db/Engine.h"

PlantReader::PlantReader(const QString &file)
{
    PlantFile::check(file);
    m_engine = plantdb::openReadOnly(file);
    m_database = std::make_unique<db::Database>(kDataBase);
    m_database->setHandle(m_engine.get());
}

PlantReader::~PlantReader() = default;
