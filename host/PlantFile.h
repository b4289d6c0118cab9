#pragma once

#include <QString>

#include <memory>

namespace db {
class Engine;
}

// A plant database named on the command line. The file is first looked at
// read-only, so a file that is not a plant database (empty, foreign or
// missing) is refused before anything is written to it.
namespace PlantFile {

// Throws std::runtime_error naming the file when it is missing or not a
// plant database, and naming both schema versions when it is a plant
// database of another version.
void check(const QString &file);

// Checks the file, then opens it read-write when the user may write it and
// its folder (the write-ahead log lives beside it), read-only otherwise.
std::shared_ptr<db::Engine> open(const QString &file);

// The schema version of a plant database of any version; throws as check()
// does for a missing file or one that is no plant database.
int schemaVersion(const QString &file);
// Opens a plant database of any version read-write, to upgrade it.
std::shared_ptr<db::Engine> openForUpgrade(const QString &file);

} // namespace PlantFile
