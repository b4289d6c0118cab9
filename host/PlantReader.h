#pragma once

#include <QString>

#include <memory>

namespace db {
class Database;
class Engine;
} // namespace db

// A plant database named on the command line, opened read-only to look at
// its set-up and published as "Data_Base" while the reader lives. Throws as
// PlantFile::check does for a missing file or one that is no plant database.
class PlantReader {
public:
    explicit PlantReader(const QString &file);
    ~PlantReader();
    PlantReader(const PlantReader &) = delete;
    PlantReader &operator=(const PlantReader &) = delete;

private:
    std::shared_ptr<db::Engine> m_engine;
    std::unique_ptr<db::Database> m_database;
};
