#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace db {

class Engine;

// The connection component: a database name that queries refer to, a list of
// connection parameters and the session it holds. It either adopts an open
// engine handed over by the host (and never closes it) or opens one itself
// from its parameters ("SERVER NAME" is the database file).
//
// Names are registered process-wide and compared without regard to case.
// Thread-safety: the engine it hands out may be used from any thread;
// adopting, opening and closing happen on the user-interface thread while no
// query runs.
class Database {
public:
    explicit Database(const QString &databaseName,
                      const QString &sessionName = QStringLiteral("Default"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const QString &databaseName() const { return m_name; }

    QStringList &params() { return m_params; }
    const QStringList &params() const { return m_params; }
    // The value of "NAME=value" in the parameter list (name compared without case).
    QString paramValue(const QString &name) const;
    // Only while no connection is held.
    void setParams(const QStringList &params);

    // Adopts an open engine of the host; nullptr detaches. An engine of
    // another session is refused.
    void setHandle(Engine *engine);
    Engine *handle() const;

    bool connected() const;
    // Opens a connection of its own from the parameters, then runs afterConnect.
    void open();
    // Releases the connection; an adopted engine stays open for its owner.
    void close();

    // Called after the component opened a connection by itself.
    std::function<void(Database &)> afterConnect;
    // Opens the engine for open(); the plant database installs its server
    // routines here. Plain Engine::open when unset.
    std::function<std::shared_ptr<Engine>(const QString &path, const QString &sessionName,
                                          const QString &user)>
        engineFactory;

    // Queries that hold rows of this database; closeDatasets() closes them.
    void attachDataset(class Query *query);
    void detachDataset(class Query *query);
    void closeDatasets();

    // The engine queries run on, opening one when needed.
    Engine &engine();

    // Finds a registered database by name, without regard to case.
    static Database *find(const QString &name);
    // Changes whenever a name is registered or removed or a connection is
    // adopted, opened or closed, so that callers may keep what find() and
    // engine() gave them until it changes.
    static quint64 registryGeneration();
    // The counter itself, for callers that read it on every statement run.
    static const std::atomic<quint64> &registryGenerationCounter();

private:
    QString m_name;
    QString m_sessionName;
    QStringList m_params;
    Engine *m_adopted = nullptr;
    std::shared_ptr<Engine> m_owned;
    QList<class Query *> m_datasets;
    mutable std::recursive_mutex m_mutex;
};

} // namespace db
