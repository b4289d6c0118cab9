#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

// Replays a fuzz target's committed corpus (a folder of the source tree)
// through its entry point. The entry point aborts on a broken property; an
// input that blows up must fail the run, not hold it: each gets `limite`,
// thousands of times what it needs, and one that runs past it ends the
// program, since a running thread cannot be stopped.
inline void reproduzCorpus(const char *pasta, int (*entrada)(const uint8_t *, size_t),
                           std::chrono::seconds limite = std::chrono::seconds(10))
{
    const QDir dir(QString::fromUtf8(PRODUCAO_SOURCE_DIR) + QLatin1Char('/') +
                   QString::fromUtf8(pasta));
    const QStringList arquivos = dir.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(arquivos.isEmpty()) << dir.path().toStdString();
    for (const QString &nome : arquivos) {
        SCOPED_TRACE(nome.toStdString());
        QFile f(dir.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray dados = f.readAll();
        std::mutex m;
        std::condition_variable cv;
        bool pronto = false;
        int resultado = -1;
        std::thread t([&] {
            const int r = entrada(reinterpret_cast<const uint8_t *>(dados.constData()),
                                  static_cast<size_t>(dados.size()));
            const std::lock_guard trava(m);
            resultado = r;
            pronto = true;
            cv.notify_one();
        });
        std::unique_lock trava(m);
        if (!cv.wait_for(trava, limite, [&] { return pronto; })) {
            std::fprintf(stderr, "corpus input %s/%s ran past its time limit\n", pasta,
                         qPrintable(nome));
            std::_Exit(1);
        }
        trava.unlock();
        t.join();
        EXPECT_EQ(resultado, 0);
    }
}
