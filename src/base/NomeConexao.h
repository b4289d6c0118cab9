#pragma once

#include <QString>

// The name of the module's one database connection; every statement of the
// module runs on it.
inline const QString kDataBase = QStringLiteral("Data_Base");
