#include "ComoNumero.h"

#include <exception>

double comoNumero(const core::Variant &v, double padrao)
{
    if (v.isNull())
        return padrao;
    try {
        return v.toDouble();
    } catch (const std::exception &) {
        return padrao;
    }
}
