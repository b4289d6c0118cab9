#pragma once

#include <QHash>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

// The demo's stand-ins (controllers, reader, scale, label printer) as child
// processes of this one. Each runs in a process group of its own, so a
// Ctrl-C at the terminal reaches only this process, which stops them in
// order, and is sent SIGTERM by the kernel should this process die first.
// They are stopped (SIGTERM, then SIGKILL after a bounded wait) when this
// object goes, whichever way the command ends.
class DemoStandIns : public QObject {
    Q_OBJECT
public:
    // `programFolder` holds the stand-in programs.
    explicit DemoStandIns(QString programFolder, QObject *parent = nullptr);
    ~DemoStandIns() override;
    DemoStandIns(const DemoStandIns &) = delete;
    DemoStandIns &operator=(const DemoStandIns &) = delete;

    // Starts `program` under the name `key` and, with `firstLine`, waits
    // (at most 10 s) for its first output line, which it returns (where it
    // listens, or its pseudo-terminal). With `restart`, a stand-in that ends
    // by itself (a controller whose line stopped) is started again a second
    // later. Throws std::runtime_error when it does not start, or says
    // nothing when it should.
    QString start(const QString &key, const QString &program, const QStringList &arguments,
                  bool restart = false, bool firstLine = true);

    // Writes a line to the stand-in's standard input.
    void write(const QString &key, const QString &line);

    bool has(const QString &key) const { return m_standIns.contains(key); }
    QList<qint64> pids() const;
    qint64 pid(const QString &key) const;

    // Stops every stand-in now (what the destructor does).
    void stopAll();

signals:
    // One line of a stand-in's standard output, after the first.
    void lineRead(const QString &key, const QString &line);
    // A stand-in that ended by itself was started again.
    void restarted(const QString &key);

private:
    struct StandIn {
        QString program;
        QStringList arguments;
        bool restart = false;
        std::unique_ptr<QProcess> process;
        QByteArray pending;
    };

    void launch(const QString &key, StandIn &s);
    void follow(const QString &key, StandIn &s);
    void readOutput(const QString &key);
    void ended(const QString &key);

    QString m_folder;
    QHash<QString, std::shared_ptr<StandIn>> m_standIns;
    bool m_stopping = false;
};
