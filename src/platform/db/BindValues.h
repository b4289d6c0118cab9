#pragma once

#include "platform/core/Variant.h"

namespace db {

// The values of one run of a statement, bind slot by slot, seen through
// pointers so that a run copies none of them. A slot without a value is NULL.
class BindValues {
public:
    BindValues() = default;
    BindValues(const core::Variant *const *values, qsizetype count) : m_values(values), m_count(count) {}

    qsizetype size() const { return m_count; }
    const core::Variant &operator[](qsizetype slot) const
    {
        return slot < m_count && m_values[slot] ? *m_values[slot] : s_null;
    }

private:
    inline static const core::Variant s_null{};
    const core::Variant *const *m_values = nullptr;
    qsizetype m_count = 0;
};

} // namespace db
