#pragma once

// What a run of the line asked of SQLite, read back from the file the
// preloaded rastro_sqlite library wrote (format: rastro/RastroSqlite.cpp),
// and cut into windows by the times the benchmark sent its boxes: window 0
// is the line's start, window i (1-based) from box i sent to box i + 1 sent
// (the last to the end of the run).

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace piso {

// A value bound to a parameter: n null, i integer, f real, t text, b blob,
// z zero-filled blob of `inteiro` bytes.
struct Valor {
    char tipo = 'n';
    int64_t inteiro = 0;
    double real = 0;
    std::string bytes;
};

struct Comando {
    int64_t ns = 0;
    int conexao = 0;
    std::string sql;
    std::vector<Valor> valores;
    std::string expandido;
    // What the line's step returned at its end (SQLITE_DONE, an error), -1
    // when it was reset before; and the time it took, in ns.
    int rc = -1;
    int64_t duracaoNs = -1;
};

struct Janela {
    // Top-level statements, in the order the line ran them.
    std::vector<const Comando *> comandos;
    int aninhados = 0;
    int commits = 0;
    int syncsWal = 0;
    int syncsBanco = 0;
    int syncsOutros = 0;
    // The line's time in top-level statements, and in those that commit.
    double sqlMs = 0;
    double commitMs = 0;
};

class RegistroRastro {
public:
    explicit RegistroRastro(const std::string &arquivo)
    {
        std::ifstream in(arquivo);
        if (!in)
            throw std::runtime_error("no capture file " + arquivo);
        std::string linha;
        std::map<int64_t, size_t> porId;
        while (std::getline(in, linha)) {
            const std::vector<std::string> f = campos(linha);
            if (f.size() < 3)
                continue;
            const int64_t ns = std::stoll(f[1]);
            switch (f[0][0]) {
            case 'O':
                m_conexoes[std::stoi(f[2])] = f.size() > 3 ? desescapar(f[3]) : std::string();
                break;
            case 'S': {
                if (f.size() < 7)
                    continue;
                if (f[3] == "1") {
                    m_aninhados.push_back(ns);
                    continue;
                }
                Comando c;
                c.ns = ns;
                c.conexao = std::stoi(f[2]);
                c.sql = desescapar(f[5]);
                const size_t n = std::stoul(f[6]);
                for (size_t i = 0; i < n && 7 + i < f.size(); ++i)
                    c.valores.push_back(valor(f[7 + i]));
                if (7 + n < f.size())
                    c.expandido = desescapar(f[7 + n]);
                porId[std::stoll(f[4])] = m_comandos.size();
                m_comandos.push_back(std::move(c));
                break;
            }
            case 'E':
                if (f.size() >= 6)
                    if (const auto it = porId.find(std::stoll(f[3])); it != porId.end()) {
                        m_comandos[it->second].rc = std::stoi(f[4]);
                        m_comandos[it->second].duracaoNs = std::stoll(f[5]);
                    }
                break;
            case 'C':
                m_commits.push_back(ns);
                break;
            case 'Y':
                if (f.size() < 5)
                    continue;
                (f[3] == "dir"                  ? m_syncsOutros
                 : terminaCom(f[4], "-wal")     ? m_syncsWal
                 : terminaCom(f[4], "-journal") ? m_syncsOutros
                                                : m_syncsBanco)
                    .push_back(ns);
                break;
            default:
                break;
            }
        }
    }

    const std::map<int, std::string> &conexoes() const { return m_conexoes; }

    // Windows 0..envios.size(); what comes at or after `fim` is left out.
    std::vector<Janela> janelas(const std::vector<int64_t> &envios, int64_t fim) const
    {
        std::vector<Janela> js(envios.size() + 1);
        const auto indice = [&](int64_t ns) -> long {
            if (ns >= fim)
                return -1;
            return std::upper_bound(envios.begin(), envios.end(), ns) - envios.begin();
        };
        for (const Comando &c : m_comandos)
            if (const long i = indice(c.ns); i >= 0) {
                Janela &j = js[static_cast<size_t>(i)];
                j.comandos.push_back(&c);
                if (c.duracaoNs > 0) {
                    j.sqlMs += static_cast<double>(c.duracaoNs) / 1e6;
                    if (confirma(c.sql))
                        j.commitMs += static_cast<double>(c.duracaoNs) / 1e6;
                }
            }
        const auto contar = [&](const std::vector<int64_t> &tempos, int Janela::*campo) {
            for (const int64_t ns : tempos)
                if (const long i = indice(ns); i >= 0)
                    ++(js[static_cast<size_t>(i)].*campo);
        };
        contar(m_aninhados, &Janela::aninhados);
        contar(m_commits, &Janela::commits);
        contar(m_syncsWal, &Janela::syncsWal);
        contar(m_syncsBanco, &Janela::syncsBanco);
        contar(m_syncsOutros, &Janela::syncsOutros);
        return js;
    }

    // A statement that may end a transaction (COMMIT, END, RELEASE).
    static bool confirma(const std::string &sql)
    {
        const std::string p = primeiraPalavra(sql);
        return p == "COMMIT" || p == "END" || p == "RELEASE";
    }

    static std::string primeiraPalavra(const std::string &sql)
    {
        size_t i = 0;
        while (i < sql.size() &&
               (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t' || sql[i] == '\r'))
            ++i;
        std::string p;
        for (; i < sql.size() &&
               ((sql[i] >= 'A' && sql[i] <= 'Z') || (sql[i] >= 'a' && sql[i] <= 'z'));
             ++i)
            p += static_cast<char>(sql[i] >= 'a' ? sql[i] - 'a' + 'A' : sql[i]);
        return p;
    }

private:
    static std::vector<std::string> campos(const std::string &linha)
    {
        std::vector<std::string> f;
        size_t inicio = 0;
        for (;;) {
            const size_t tab = linha.find('\t', inicio);
            f.push_back(linha.substr(inicio, tab - inicio));
            if (tab == std::string::npos)
                return f;
            inicio = tab + 1;
        }
    }

    static std::string desescapar(const std::string &s)
    {
        std::string r;
        r.reserve(s.size());
        for (size_t i = 0; i < s.size(); ++i) {
            if (s[i] != '\\' || i + 1 == s.size()) {
                r += s[i];
                continue;
            }
            const char c = s[++i];
            r += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
        }
        return r;
    }

    static Valor valor(const std::string &campo)
    {
        Valor v;
        v.tipo = campo.empty() ? 'n' : campo[0];
        const std::string resto = campo.empty() ? std::string() : campo.substr(1);
        switch (v.tipo) {
        case 'i':
            v.inteiro = std::stoll(resto);
            break;
        case 'f':
            v.real = std::strtod(resto.c_str(), nullptr);
            break;
        case 't':
            v.bytes = desescapar(resto);
            break;
        case 'z':
            v.inteiro = std::stoll(resto);
            break;
        case 'b':
            for (size_t i = 0; i + 1 < resto.size(); i += 2)
                v.bytes += static_cast<char>(std::stoi(resto.substr(i, 2), nullptr, 16));
            break;
        default:
            v.tipo = 'n';
            break;
        }
        return v;
    }

    static bool terminaCom(const std::string &s, const std::string &fim)
    {
        return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
    }
    std::map<int, std::string> m_conexoes;
    std::vector<Comando> m_comandos;
    std::vector<int64_t> m_aninhados;
    std::vector<int64_t> m_commits;
    std::vector<int64_t> m_syncsWal;
    std::vector<int64_t> m_syncsBanco;
    std::vector<int64_t> m_syncsOutros;
};

} // namespace piso
