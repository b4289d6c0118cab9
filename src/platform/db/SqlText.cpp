#include "SqlText.h"

#include "OracleAdapter.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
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
    return keptFor(lines, [&lines] { return lines; });
}

const SqlText *SqlText::keptFor(const QStringList &names,
                                const std::function<QStringList()> &lines)
{
    if (names.isEmpty())
        return nullptr;
    std::vector<const QChar *> key;
    key.reserve(static_cast<std::size_t>(names.size()));
    for (const QString &name : names) {
        // A literal's text is static; one built at run time is allocated.
        if (name.data_ptr().isMutable())
            return nullptr;
        key.push_back(name.constData());
    }
    struct Kept {
        QStringList names;
        std::unique_ptr<SqlText> text;
    };
    static std::mutex mutex;
    static std::map<std::vector<const QChar *>, std::vector<Kept>> texts;
    std::lock_guard lock(mutex);
    std::vector<Kept> &same = texts[key];
    // A library unloaded and another loaded may put other text where a
    // literal was: the contents decide.
    for (const Kept &k : same)
        if (k.names == names)
            return k.text.get();
    same.push_back({names, std::make_unique<SqlText>(lines())});
    return same.back().text.get();
}

} // namespace db
