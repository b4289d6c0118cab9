#include "Database.h"

#include "Engine.h"
#include "Error.h"
#include "Query.h"

#include <QHash>

#include <atomic>

namespace db {

namespace {

struct Registry {
    std::mutex mutex;
    QHash<QString, Database *> byName;
    std::atomic<quint64> generation{1};
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

Database::Database(const QString &databaseName, const QString &sessionName)
    : m_name(databaseName), m_sessionName(sessionName)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    const QString key = databaseName.toUpper();
    if (r.byName.contains(key))
        throw Error(QStringLiteral("Duplicate database name '%1'").arg(databaseName));
    r.byName.insert(key, this);
    ++r.generation;
}

Database::~Database()
{
    close();
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.byName.remove(m_name.toUpper());
    ++r.generation;
}

quint64 Database::registryGeneration()
{
    return registry().generation.load();
}

const std::atomic<quint64> &Database::registryGenerationCounter()
{
    return registry().generation;
}

Database *Database::find(const QString &name)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    return r.byName.value(name.toUpper(), nullptr);
}

QString Database::paramValue(const QString &name) const
{
    std::lock_guard lock(m_mutex);
    for (const QString &line : m_params) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        if (line.left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

void Database::setParams(const QStringList &params)
{
    std::lock_guard lock(m_mutex);
    if (connected())
        throw Error(QStringLiteral("Cannot perform this operation on an open database"));
    m_params = params;
}

void Database::setHandle(Engine *engine)
{
    std::lock_guard lock(m_mutex);
    if (engine && engine->sessionName().compare(m_sessionName, Qt::CaseInsensitive) != 0)
        throw Error(QStringLiteral("Database handle owned by a different session"));
    m_owned.reset();
    m_adopted = engine;
    ++registry().generation;
}

Engine *Database::handle() const
{
    std::lock_guard lock(m_mutex);
    return m_adopted ? m_adopted : m_owned.get();
}

bool Database::connected() const
{
    std::lock_guard lock(m_mutex);
    return m_adopted || m_owned;
}

void Database::open()
{
    std::lock_guard lock(m_mutex);
    if (connected())
        return;
    const QString server = paramValue(QStringLiteral("SERVER NAME"));
    if (server.isEmpty())
        throw Error(QStringLiteral("Database '%1': no server name in its parameters").arg(m_name));
    Engine::Options options;
    options.path = server;
    options.sessionName = m_sessionName;
    const QString user = paramValue(QStringLiteral("USER NAME"));
    if (!user.isEmpty())
        options.user = user.toUpper();
    m_owned = engineFactory ? engineFactory(options.path, options.sessionName, options.user)
                            : Engine::open(options);
    ++registry().generation;
    if (afterConnect) {
        try {
            afterConnect(*this);
        } catch (...) {
            m_owned.reset();
            throw;
        }
    }
}

void Database::close()
{
    std::lock_guard lock(m_mutex);
    m_adopted = nullptr;
    m_owned.reset();
    ++registry().generation;
}

void Database::attachDataset(Query *query)
{
    std::lock_guard lock(m_mutex);
    if (!m_datasets.contains(query))
        m_datasets.append(query);
}

void Database::detachDataset(Query *query)
{
    std::lock_guard lock(m_mutex);
    m_datasets.removeAll(query);
}

void Database::closeDatasets()
{
    QList<Query *> open;
    {
        std::lock_guard lock(m_mutex);
        open = m_datasets;
    }
    for (Query *q : open)
        q->close();
}

Engine &Database::engine()
{
    std::lock_guard lock(m_mutex);
    if (m_adopted)
        return *m_adopted;
    if (!m_owned)
        open();
    return *m_owned;
}

} // namespace db
