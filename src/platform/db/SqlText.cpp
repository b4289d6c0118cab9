#include "SqlText.h"

#include "OracleAdapter.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <vector>

namespace db {

namespace {
std::atomic<std::size_t> g_nextKey{0};
}

SqlText::SqlText(QStringList lines)
    : m_lines(std::move(lines)), m_text(m_lines.join(QLatin1Char('\n'))),
      m_bindNames(OracleAdapter::bindNames(m_text)), m_key(g_nextKey++)
{
}

const SqlText *SqlText::kept(const QStringList &lines)
{
    if (lines.isEmpty())
        return nullptr;
    qsizetype size = 0;
    for (const QString &line : lines) {
        // A literal's text is static; one built at run time is allocated.
        if (line.data_ptr().isMutable())
            return nullptr;
        size += line.size();
    }
    using Key = std::tuple<const QChar *, qsizetype, qsizetype>;
    static std::mutex mutex;
    static std::map<Key, std::vector<std::unique_ptr<SqlText>>> texts;
    const Key key{lines.first().constData(), lines.size(), size};
    std::lock_guard lock(mutex);
    std::vector<std::unique_ptr<SqlText>> &same = texts[key];
    // A library unloaded and another loaded may put other text where a
    // literal was: the contents decide.
    for (const std::unique_ptr<SqlText> &t : same)
        if (t->lines() == lines)
            return t.get();
    same.push_back(std::make_unique<SqlText>(lines));
    return same.back().get();
}

} // namespace db
