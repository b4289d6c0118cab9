#include "Version.h"

#include "plantdb/PlantSchema.h"

#include <QTextStream>

void printVersion(QTextStream &out)
{
    out << "producao " << PRODUCAO_VERSION << '\n'
        << "plant schema version " << plantdb::PlantSchema::kVersion << '\n';
}
