#include "SqlText.h"

#include "OracleAdapter.h"

#include <atomic>

namespace db {

namespace {
std::atomic<std::size_t> g_nextKey{0};
}

SqlText::SqlText(QStringList lines)
    : m_lines(std::move(lines)), m_text(m_lines.join(QLatin1Char('\n'))),
      m_bindNames(OracleAdapter::bindNames(m_text)), m_key(g_nextKey++)
{
}

} // namespace db
