#pragma once

// What the fuzz targets share: the check that stops a run on a broken
// property, and the module's decimal separator set for one input.

#include "platform/core/FormatSettings.h"

#include <QChar>

#include <cstdlib>

namespace apoiofuzz {

// abort() is what libFuzzer reports as a finding, with the input saved.
inline void verifica(bool condicao)
{
    if (!condicao)
        std::abort();
}

// The module's decimal separator for the life of the object: the targets
// read numbers both ways, and an input must not leave its choice behind for
// the next one.
class DecimalDoModulo {
public:
    explicit DecimalDoModulo(QChar c) : m_anterior(core::moduleFormat().decimalSeparator)
    {
        core::moduleFormat().decimalSeparator = c;
    }
    ~DecimalDoModulo() { core::moduleFormat().decimalSeparator = m_anterior; }
    DecimalDoModulo(const DecimalDoModulo &) = delete;
    DecimalDoModulo &operator=(const DecimalDoModulo &) = delete;

private:
    QChar m_anterior;
};

} // namespace apoiofuzz
