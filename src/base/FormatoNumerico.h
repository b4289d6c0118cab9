#pragma once

#include <QString>

// Formats a number with a picture mask as the module's numeric formats are
// written: "0" a digit always shown, "#" a digit shown when significant, "."
// the decimal point and "," grouping (in the mask; the output uses the
// module's separators), anything else, and text in quotes, copied where it
// stands, also between digit places ("000-000" gives 123-456). Only the
// first section of a mask with ";" sections is used.
QString FormatarNumero(const QString &mascara, double valor);
