/*
 * Registers scalar functions on an open SQLite connection and answers them from C++, with dates
 * held as doubles: whole days from 30 December 1899 plus the fraction of the day. The free
 * functions convert between such numbers, civil dates and text; the static callbacks of Funcoes
 * unpack the SQLite values, call them and set the result. Callbacks that need a table or a setting
 * reach their object through the user data pointer, and the object keeps the prepared statements
 * they reuse. It must therefore be built after the connection opens and destroyed before it
 * closes.
 */
#pragma once

// Plain C stand-ins, written for the benchmarks, for the functions the line's
// SQL calls (the Oracle-like ones and the server routines the module
// registers on its connections), so that the line's statements run on a bare
// SQLite connection: the floor's, and the benchmarks' own set-up connections
// (an insert into the day's events fires a trigger that calls one).
//
// Each is simple: enough for the values the demo line passes, not the
// module's whole semantics (TO_CHAR knows 0, 9, G, D and the date fields;
// TO_DATE reads the fields in the order the format names them). Functions
// without an entry here are SQLite's own (UPPER, SUBSTR, TRIM, ROUND, …); a
// statement that calls one neither has fails to prepare, naming it.
// The routines run the SQL they need on the same connection, prepared once.

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace piso {

// Days since 30 December 1899 (the plant's dates) of a civil date.
inline int64_t diasDeCivil(int64_t a, int m, int d)
{
    // January and February count as the end of the previous year, which puts the leap day last in
    // the year and out of the way of the month formula.
    a -= m <= 2;
    // Division in C++ truncates toward zero, so negative years are shifted first to get the floor.
    const int64_t era = (a >= 0 ? a : a - 399) / 400;
    const int64_t ano = a - era * 400;
    // Days since 1 March: the 153/5 slope reproduces the 31 and 30 day months. March gives 0,
    // April (153 + 2) / 5 = 31, January (1530 + 2) / 5 = 306.
    const int64_t diaDoAno = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t diaDaEra = ano * 365 + ano / 4 - ano / 100 + diaDoAno;
    // 146097 is the days in 400 years; 719468 moves the origin from 1 March of year 0 to 1 January
    // 1970, and 25569 from there to 30 December 1899. 1 January 1970 gives 584388 + 135080 -
    // 719468 + 25569 = 25569.
    return era * 146097 + diaDaEra - 719468 + 25569;
}

// The inverse of diasDeCivil, with the same two offsets; a change to one function's origin must be
// made in the other too.
inline void civilDeDias(int64_t dias, int64_t &a, int &m, int &d)
{
    const int64_t z = dias - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t diaDaEra = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year within the
    // era, 0 to 399, even on the last day of a leap year.
    const int64_t ano = (diaDaEra - diaDaEra / 1460 + diaDaEra / 36524 - diaDaEra / 146096) / 365;
    const int64_t diaDoAno = diaDaEra - (365 * ano + ano / 4 - ano / 100);
    const int64_t mp = (5 * diaDoAno + 2) / 153;
    d = static_cast<int>(diaDoAno - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February were counted with the previous year, so they get their year back here.
    a = ano + era * 400 + (m <= 2);
}

// Now, local time, in the plant's days.
inline double agoraEmDias()
{
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    tm local{};
    ::localtime_r(&t.tv_sec, &local);
    // The time of day becomes a fraction of 86400 seconds, so noon adds 0.5 to the day number.
    const double segundos = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec +
                            static_cast<double>(t.tv_nsec) / 1e9;
    // The C library counts years from 1900 and months from 0, while diasDeCivil takes the full
    // year and months from 1.
    return static_cast<double>(diasDeCivil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) +
           segundos / 86400.0;
}

// Looks at the stored type and not at the content: the text '12' is not numeric here.
inline bool numerico(sqlite3_value *v)
{
    const int t = sqlite3_value_type(v);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}

inline std::string textoDe(sqlite3_value *v)
{
    // The text is fetched before its length, because the call may convert the value and the length
    // must be that of the converted text. NULL becomes an empty string.
    const auto *t = sqlite3_value_text(v);
    return t ? std::string(reinterpret_cast<const char *>(t),
                           static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string();
}

inline void resultadoTexto(sqlite3_context *c, const std::string &s)
{
    // SQLite takes its own copy, since callers pass temporaries that are gone when the callback
    // returns.
    sqlite3_result_text(c, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// The index must not pass the end of the string, or compare throws. A remainder shorter than the
// prefix simply does not match.
inline bool comeca(const std::string &s, size_t i, const char *prefixo)
{
    return s.compare(i, std::strlen(prefixo), prefixo) == 0;
}

// Expects upper case. The lone D of a number format, as in 9G990D00, is not mistaken for a date
// because only two-letter fields are looked for.
inline bool formatoDeData(const std::string &f)
{
    for (const char *campo : {"DD", "MM", "YY", "RR", "HH", "MI", "SS"})
        if (f.find(campo) != std::string::npos)
            return true;
    return false;
}

// Changes ASCII letters only and keeps the length, so an index into the result is also valid in
// the original; formatarData depends on that.
inline std::string maiusculas(std::string s)
{
    for (char &c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

inline std::string formatarData(double dias, const std::string &formato)
{
    const double dia = std::floor(dias);
    int64_t a = 0;
    int m = 0;
    int d = 0;
    civilDeDias(static_cast<int64_t>(dia), a, m, d);
    // Rounded to the nearest second, because a fraction such as 1/86400 has no exact double and
    // truncation could lose a second.
    const long segundos = std::lround((dias - dia) * 86400.0);
    const long h = segundos / 3600 % 24;
    const long mi = segundos / 60 % 60;
    const long s = segundos % 60;
    const std::string f = maiusculas(formato);
    std::string saida;
    char buf[32];
    // Longer fields are tested before the shorter ones they begin with: with YY ahead of YYYY,
    // 2024 would come out as 2424.
    for (size_t i = 0; i < f.size();) {
        if (comeca(f, i, "FM")) {
            i += 2;
        } else if (comeca(f, i, "YYYY") || comeca(f, i, "RRRR")) {
            std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(a));
            saida += buf;
            i += 4;
        } else if (comeca(f, i, "YY") || comeca(f, i, "RR")) {
            std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(a % 100));
            saida += buf;
            i += 2;
        } else if (comeca(f, i, "HH24")) {
            std::snprintf(buf, sizeof buf, "%02ld", h);
            saida += buf;
            i += 4;
        } else if (comeca(f, i, "HH")) {
            // Twelve-hour clock: hours 0 and 12 both print 12, and 15 prints 03.
            std::snprintf(buf, sizeof buf, "%02ld", h % 12 == 0 ? 12 : h % 12);
            saida += buf;
            i += 2;
        } else if (comeca(f, i, "MM") || comeca(f, i, "DD") || comeca(f, i, "MI") ||
                   comeca(f, i, "SS")) {
            // The first letter settles DD and SS; MM and MI share theirs, so the second letter
            // tells minutes from the month.
            const long v = f[i] == 'D' ? d : f[i] == 'S' ? s : f[i + 1] == 'I' ? mi : m;
            std::snprintf(buf, sizeof buf, "%02ld", v);
            saida += buf;
            i += 2;
        } else {
            // Separators and other characters come from the format as given, so their case is
            // kept.
            saida += formato[i++];
        }
    }
    return saida;
}

// 0 and 9 digits, G group and D decimal separators (from the NLS argument,
// "NLS_NUMERIC_CHARACTERS='dg'", or the plant's ",." when none).
inline std::string formatarNumero(double v, const std::string &formato, const std::string &nls)
{
    // Worked example: 1234.5 with FM9G990D00 and no NLS argument has two decimals, at least one
    // integer digit and grouping, and comes out as 1.234,50.
    std::string f = maiusculas(formato);
    const bool fm = comeca(f, 0, "FM");
    if (fm)
        f.erase(0, 2);
    char decimal = ',';
    char grupo = '.';
    // After =' come the decimal separator and then the group separator, at p + 2 and p + 3; a text
    // too short to hold both leaves the defaults.
    if (const size_t p = nls.find("='"); p != std::string::npos && p + 3 < nls.size()) {
        decimal = nls[p + 2];
        grupo = nls[p + 3];
    }
    // Without a decimal mark pd is npos, and substr then takes the whole format as the integer
    // part.
    const size_t pd = f.find_first_of("D.");
    const std::string inteiro = f.substr(0, pd);
    int decimais = 0;
    if (pd != std::string::npos)
        for (size_t i = pd + 1; i < f.size() && (f[i] == '0' || f[i] == '9'); ++i)
            ++decimais;
    int minimo = 0;
    bool contando = false;
    for (const char c : inteiro) {
        // The first 0 starts the count of compulsory digits, and each 0 or 9 after it adds one:
        // 990 asks for one digit, 0999 for four.
        contando = contando || c == '0';
        if (contando && (c == '0' || c == '9'))
            ++minimo;
    }
    const bool agrupa = inteiro.find_first_of("G,") != std::string::npos;
    char buf[64];
    // The sign is left out here and put in front at the end, so padding and grouping handle digits
    // only.
    std::snprintf(buf, sizeof buf, "%.*f", decimais, std::fabs(v));
    std::string digitos(buf);
    std::string fracao;
    if (const size_t ponto = digitos.find('.'); ponto != std::string::npos) {
        fracao = digitos.substr(ponto + 1);
        digitos.erase(ponto);
    }
    // A format with no 0 in its integer part shows no leading zero: 0.5 with FM9D99 gives ,50.
    if (digitos == "0" && minimo == 0)
        digitos.clear();
    while (static_cast<int>(digitos.size()) < minimo)
        digitos.insert(digitos.begin(), '0');
    // Goes from right to left so that an insertion does not move the places still to come: 1234567
    // becomes 1234.567, then 1.234.567. It runs after the padding, so added zeros are grouped too.
    if (agrupa)
        for (int i = static_cast<int>(digitos.size()) - 3; i > 0; i -= 3)
            digitos.insert(static_cast<size_t>(i), 1, grupo);
    // Without FM, a number that is not negative gets a space where the minus would stand.
    std::string saida = v < 0 ? "-" : fm ? "" : " ";
    saida += digitos;
    if (decimais > 0)
        saida += decimal + fracao;
    return saida;
}

inline std::string numeroComoTexto(sqlite3_value *v)
{
    // Integers skip the double, which cannot hold every 64-bit value exactly.
    if (sqlite3_value_type(v) == SQLITE_INTEGER)
        return std::to_string(sqlite3_value_int64(v));
    const double d = sqlite3_value_double(v);
    char buf[40];
    // Whole values below 1e15 print without a decimal point or exponent, so 12.0 gives 12; others
    // keep up to 15 significant digits, so 0.1 stays 0.1.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        std::snprintf(buf, sizeof buf, "%.0f", d);
    else
        std::snprintf(buf, sizeof buf, "%.15g", d);
    return buf;
}

// Reads the date fields of `texto` in the order `formato` names them
// (DD/MM/YYYY HH24:MI:SS when none); nothing when a field is not a number.
inline bool lerData(const std::string &texto, const std::string &formato, double &dias)
{
    std::string f = maiusculas(formato.empty() ? std::string("DD/MM/YYYY HH24:MI:SS") : formato);
    char ordem[8] = {};
    int n = 0;
    // Stops at six fields, the size of campos below.
    for (size_t i = 0; i < f.size() && n < 6;) {
        if (comeca(f, i, "YYYY") || comeca(f, i, "RRRR")) {
            ordem[n++] = 'Y';
            i += 4;
        } else if (comeca(f, i, "HH24")) {
            ordem[n++] = 'H';
            i += 4;
        } else if (comeca(f, i, "DD") || comeca(f, i, "MM") || comeca(f, i, "MI") ||
                   comeca(f, i, "SS") || comeca(f, i, "HH") || comeca(f, i, "YY")) {
            ordem[n++] = f[i] == 'M' && f[i + 1] == 'I' ? 'I' : f[i];
            i += 2;
        } else {
            ++i;
        }
    }
    long campos[6] = {};
    int lidos = 0;
    for (size_t i = 0; i < texto.size() && lidos < n;) {
        if (texto[i] >= '0' && texto[i] <= '9') {
            char *fim = nullptr;
            // Takes the whole run of digits whatever the field's width, so numbers are paired with
            // fields by order alone and separators in the text need not equal those in the format.
            campos[lidos++] = std::strtol(texto.c_str() + i, &fim, 10);
            i = static_cast<size_t>(fim - texto.c_str());
        } else {
            ++i;
        }
    }
    // A date needs at least three numbers; time fields that the text leaves out stay at zero.
    if (lidos < 3)
        return false;
    long a = 1900;
    long m = 1;
    long d = 1;
    long h = 0;
    long mi = 0;
    long s = 0;
    for (int i = 0; i < lidos; ++i) {
        switch (ordem[i]) {
        case 'Y':
            // Years below 100 fall in the 2000s: 24 reads as 2024.
            a = campos[i] < 100 ? 2000 + campos[i] : campos[i];
            break;
        case 'M':
            m = campos[i];
            break;
        case 'D':
            d = campos[i];
            break;
        case 'H':
            h = campos[i];
            break;
        case 'I':
            mi = campos[i];
            break;
        case 'S':
            s = campos[i];
            break;
        default:
            break;
        }
    }
    // 15/03/2024 12:00:00 in the default format gives day 45366 plus 43200 / 86400, that is
    // 45366.5.
    dias = static_cast<double>(diasDeCivil(a, static_cast<int>(m), static_cast<int>(d))) +
           static_cast<double>(h * 3600 + mi * 60 + s) / 86400.0;
    return true;
}

// Registered on one connection; lives as long as it (finalizes its own
// statements before the connection closes).
class Funcoes {
public:
    // The connection is borrowed, not owned, and must already be open because the functions are
    // registered here.
    explicit Funcoes(sqlite3 *db, std::string usuario = "ZAVRA")
        : m_db(db), m_usuario(std::move(usuario))
    {
        struct Entrada {
            const char *nome;
            int argumentos;
            bool deterministica;
            void (*f)(sqlite3_context *, int, sqlite3_value **);
        };
        // An argument count of -1 accepts any number, and such callbacks check n themselves.
        // Functions that read the clock, a table or the object's state are not marked
        // deterministic, since SQLite may reuse the result of a deterministic call with the same
        // arguments.
        static const Entrada entradas[] = {
            {"NVL", 2, true, nvl},
            {"NVL2", 3, true, nvl2},
            {"DECODE", -1, true, decode},
            {"TRUNC", -1, true, trunc},
            {"TO_CHAR", -1, true, toChar},
            {"TO_DATE", -1, true, toDate},
            {"TO_NUMBER", 1, true, toNumber},
            {"GREATEST", -1, true, greatest},
            {"LEAST", -1, true, least},
            {"ora_to_char_date", -1, true, toChar},
            {"ora_rownum_limit", -1, true, rownumLimit},
            {"ora_concat", -1, true, concat},
            {"ora_sysdate", 0, false, sysdate},
            {"ora_user", 0, false, user},
            {"ora_nextval", 1, false, nextval},
            {"ora_currval", 1, false, currval},
            {"ora_pkgvar", 1, false, pkgvar},
            {"ora_set_pkgvar", 2, false, setPkgvar},
            {"ora_ZAVRA__SET_NLS_PARAMETERS", -1, false, nada},
            {"ora_ZAVRA__PKG_ZAVRA__SET_EMPRESA", 1, false, setEmpresa},
            {"ora_ZAVRA__PKG_ZAVRA__GET_EMPRESA", 0, false, getEmpresa},
            {"ora_ZAVRA_VEN__PESO_BRUTO_PRODUTO", 2, false, pesoBruto},
            {"ora_ZAVRA_PCP__PKG_HISTORICO_HORAS_TABELA_PCP__SITUACAO_TABELA_PCP", 1, false,
             situacaoOrdem},
            {"ora_ZAVRA_PCP__PKG_LINHA_PRODUCAO__VISUALIZAOPTURNO", -1, false, turno},
            {"ora_ZAVRA_VEN__PKG_LAYOUT_EXP__SETAR_DATA_UTILIZACAO", 1, false, usoLayout},
        };
        // SQLite keeps this address for later calls, so the object must not move while the
        // functions are in use.
        for (const Entrada &e : entradas)
            sqlite3_create_function_v2(db, e.nome, e.argumentos,
                                       SQLITE_UTF8 | (e.deterministica ? SQLITE_DETERMINISTIC : 0),
                                       this, e.f, nullptr, nullptr, nullptr);
    }
    ~Funcoes()
    {
        // The statements belong to this object; one left unfinalized would make sqlite3_close
        // refuse to close the connection.
        for (auto &[sql, st] : m_statements)
            sqlite3_finalize(st);
    }
    // A copy would finalize the same statements a second time, and the registered functions would
    // still point at the first object.
    Funcoes(const Funcoes &) = delete;
    Funcoes &operator=(const Funcoes &) = delete;

private:
    static Funcoes &de(sqlite3_context *c) { return *static_cast<Funcoes *>(sqlite3_user_data(c)); }

    // A statement of the routines, prepared on first use and reset for the
    // next; nullptr (and the context's error) when it cannot be prepared.
    sqlite3_stmt *statement(sqlite3_context *c, const char *sql)
    {
        // A reference into the map, so preparing fills the entry itself. After a failure the entry
        // stays null and the next call tries again.
        sqlite3_stmt *&st = m_statements[sql];
        if (!st && sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) !=
                       SQLITE_OK) {
            sqlite3_result_error(c, sqlite3_errmsg(m_db), -1);
            st = nullptr;
        }
        return st;
    }

    // Steps `st` (its parameters bound) to its first row; the context's error
    // when it fails. The caller reads the row, then resets.
    static bool primeiraLinha(sqlite3_context *c, sqlite3 *db, sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        // SQLITE_DONE is not an error: it returns false with no error set, and the caller decides
        // what an absent row means.
        if (rc != SQLITE_DONE)
            sqlite3_result_error(c, sqlite3_errmsg(db), -1);
        return false;
    }

    static void nvl(sqlite3_context *c, int, sqlite3_value **v)
    {
        // Passes the chosen value on whole, so its type is kept.
        sqlite3_result_value(c, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[1] : v[0]);
    }
    static void nvl2(sqlite3_context *c, int, sqlite3_value **v)
    {
        sqlite3_result_value(c, sqlite3_value_type(v[0]) == SQLITE_NULL ? v[2] : v[1]);
    }
    static bool iguais(sqlite3_value *a, sqlite3_value *b)
    {
        const bool nulo = sqlite3_value_type(a) == SQLITE_NULL;
        // Two NULLs match and a NULL matches nothing else, as DECODE wants and unlike the SQL =
        // operator.
        if (nulo || sqlite3_value_type(b) == SQLITE_NULL)
            return nulo && sqlite3_value_type(b) == SQLITE_NULL;
        if (numerico(a) && numerico(b))
            return sqlite3_value_double(a) == sqlite3_value_double(b);
        return textoDe(a) == textoDe(b);
    }
    static void decode(sqlite3_context *c, int n, sqlite3_value **v)
    {
        // Searches and results come in pairs from index 1, and a last argument without a partner
        // is the default: DECODE(x, 1, 'A', 'B') compares x with 1 and otherwise stops at i = 3,
        // 'B'. Without a default the result is NULL.
        int i = 1;
        for (; i + 1 < n; i += 2)
            if (iguais(v[0], v[i])) {
                sqlite3_result_value(c, v[i + 1]);
                return;
            }
        if (i < n)
            sqlite3_result_value(c, v[i]);
        else
            sqlite3_result_null(c);
    }
    static void trunc(sqlite3_context *c, int n, sqlite3_value **v)
    {
        if (n < 1 || sqlite3_value_type(v[0]) == SQLITE_NULL) {
            sqlite3_result_null(c);
            return;
        }
        const double x = sqlite3_value_double(v[0]);
        // A numeric second argument means decimal places: TRUNC(12.345, 2) scales to 1234.5, cuts
        // to 1234 and gives 12.34. A text one names a date unit.
        if (n > 1 && numerico(v[1])) {
            const double escala = std::pow(10.0, sqlite3_value_double(v[1]));
            sqlite3_result_double(c, std::trunc(x * escala) / escala);
            return;
        }
        const std::string f = n > 1 ? maiusculas(textoDe(v[1])) : std::string();
        int64_t a = 0;
        int m = 0;
        int d = 0;
        civilDeDias(static_cast<int64_t>(std::floor(x)), a, m, d);
        // Month and year units go back to the first day of the period; in the remaining cases only
        // the fraction is dropped, which for a date is the time of day.
        if (f == "MM" || f == "MON" || f == "MONTH")
            sqlite3_result_double(c, static_cast<double>(diasDeCivil(a, m, 1)));
        else if (f == "YYYY" || f == "YY" || f == "YEAR" || f == "Y")
            sqlite3_result_double(c, static_cast<double>(diasDeCivil(a, 1, 1)));
        else
            sqlite3_result_double(c, std::trunc(x));
    }
    static void toChar(sqlite3_context *c, int n, sqlite3_value **v)
    {
        if (n < 1 || sqlite3_value_type(v[0]) == SQLITE_NULL) {
            sqlite3_result_null(c);
            return;
        }
        // Text passes through unchanged even when a format is given; a number without a format
        // gets its plain form.
        if (!numerico(v[0]) || n == 1 || sqlite3_value_type(v[1]) == SQLITE_NULL) {
            resultadoTexto(c, numerico(v[0]) ? numeroComoTexto(v[0]) : textoDe(v[0]));
            return;
        }
        const std::string formato = textoDe(v[1]);
        // Dates and numbers arrive as the same SQLite types, so the format alone decides which is
        // meant.
        resultadoTexto(c, formatoDeData(maiusculas(formato))
                              ? formatarData(sqlite3_value_double(v[0]), formato)
                              : formatarNumero(sqlite3_value_double(v[0]), formato,
                                               n > 2 ? textoDe(v[2]) : std::string()));
    }
    static void toDate(sqlite3_context *c, int n, sqlite3_value **v)
    {
        // A number is already a date in days, so it passes through, as does NULL.
        if (n < 1 || sqlite3_value_type(v[0]) == SQLITE_NULL || numerico(v[0])) {
            sqlite3_result_value(c, v[0]);
            return;
        }
        double dias = 0;
        // Text that cannot be read as a date makes the statement fail instead of giving NULL.
        if (lerData(textoDe(v[0]), n > 1 ? textoDe(v[1]) : std::string(), dias))
            sqlite3_result_double(c, dias);
        else
            sqlite3_result_error(c, "date does not match format", -1);
    }
    static void toNumber(sqlite3_context *c, int, sqlite3_value **v)
    {
        if (sqlite3_value_type(v[0]) == SQLITE_NULL || numerico(v[0])) {
            sqlite3_result_value(c, v[0]);
            return;
        }
        std::string t = textoDe(v[0]);
        // Accepts the decimal comma by turning it into the point that strtod reads: 12,5 gives
        // 12.5.
        for (char &ch : t)
            if (ch == ',')
                ch = '.';
        char *fim = nullptr;
        const double d = std::strtod(t.c_str(), &fim);
        while (fim && *fim == ' ')
            ++fim;
        // Anything but spaces left after the number is an error, so 12kg is refused.
        if (t.empty() || !fim || *fim)
            sqlite3_result_error(c, "invalid number", -1);
        else
            sqlite3_result_double(c, d);
    }
    static int comparar(sqlite3_value *a, sqlite3_value *b)
    {
        // Compares by value only when both are numbers; otherwise by the bytes of their text,
        // where '10' sorts before '9'.
        if (numerico(a) && numerico(b)) {
            const double x = sqlite3_value_double(a);
            const double y = sqlite3_value_double(b);
            return x < y ? -1 : x > y;
        }
        return textoDe(a).compare(textoDe(b));
    }
    static void extremo(sqlite3_context *c, int n, sqlite3_value **v, int sinal)
    {
        // The sign turns one search into both: 1 keeps the largest, -1 the smallest. Equal values
        // keep the earliest, and a single NULL makes the result NULL.
        int escolhido = 0;
        for (int i = 0; i < n; ++i) {
            if (sqlite3_value_type(v[i]) == SQLITE_NULL) {
                sqlite3_result_null(c);
                return;
            }
            if (comparar(v[i], v[escolhido]) * sinal > 0)
                escolhido = i;
        }
        if (n > 0)
            sqlite3_result_value(c, v[escolhido]);
        else
            sqlite3_result_null(c);
    }
    static void greatest(sqlite3_context *c, int n, sqlite3_value **v) { extremo(c, n, v, 1); }
    static void least(sqlite3_context *c, int n, sqlite3_value **v) { extremo(c, n, v, -1); }
    // The LIMIT of a ROWNUM condition: ROWNUM = 1, < n or <= n.
    static void rownumLimit(sqlite3_context *c, int n, sqlite3_value **v)
    {
        // For < 10 the limit is 9; for = 1 it is 1, and = with any other number gives 0 rows,
        // since ROWNUM never reaches 2 without passing 1. With < the result is held at 0 because
        // SQLite reads a negative LIMIT as no limit.
        const int64_t k = n > 0 ? sqlite3_value_int64(v[0]) : 0;
        const std::string op = n > 1 ? textoDe(v[1]) : std::string("<=");
        sqlite3_result_int64(c, op == "="   ? (k == 1 ? 1 : 0)
                                : op == "<" ? std::max<int64_t>(k - 1, 0)
                                            : k);
    }
    static void concat(sqlite3_context *c, int n, sqlite3_value **v)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            if (sqlite3_value_type(v[i]) != SQLITE_NULL)
                s += numerico(v[i]) ? numeroComoTexto(v[i]) : textoDe(v[i]);
        // NULL arguments are skipped, and an empty result becomes NULL because Oracle treats the
        // empty string as NULL.
        if (s.empty())
            sqlite3_result_null(c);
        else
            resultadoTexto(c, s);
    }
    static void sysdate(sqlite3_context *c, int, sqlite3_value **)
    {
        sqlite3_result_double(c, agoraEmDias());
    }
    static void user(sqlite3_context *c, int, sqlite3_value **)
    {
        resultadoTexto(c, de(c).m_usuario);
    }
    // Shared by nextval and currval: the SQL takes the sequence's name as ?1 and returns its
    // number in the first column.
    static void sequencia(sqlite3_context *c, sqlite3_value *nome, const char *sql)
    {
        Funcoes &f = de(c);
        sqlite3_stmt *st = f.statement(c, sql);
        if (!st)
            return;
        sqlite3_bind_value(st, 1, nome);
        if (primeiraLinha(c, f.m_db, st))
            sqlite3_result_int64(c, sqlite3_column_int64(st, 0));
        else
            sqlite3_result_error(c, "sequence does not exist", -1);
        // Reset only after the number has been read, since the reset ends the row; it also leaves
        // the statement ready for the next call.
        sqlite3_reset(st);
    }
    static void nextval(sqlite3_context *c, int, sqlite3_value **v)
    {
        // RETURNING gives the number after the update: a sequence at 10 with increment 1 returns
        // 11 and stores 11.
        sequencia(c, v[0],
                  "UPDATE ORACLE_SEQUENCE SET LAST_NUMBER = LAST_NUMBER + INCREMENT_BY "
                  "WHERE NAME = ?1 RETURNING LAST_NUMBER");
    }
    static void currval(sqlite3_context *c, int, sqlite3_value **v)
    {
        // Reads the stored number without advancing it.
        sequencia(c, v[0], "SELECT LAST_NUMBER FROM ORACLE_SEQUENCE WHERE NAME = ?1");
    }
    static void pkgvar(sqlite3_context *c, int, sqlite3_value **v)
    {
        const auto &vars = de(c).m_variaveis;
        // Names are upper-cased here and in setPkgvar, so their case does not matter; a name that
        // was never set gives NULL.
        const auto it = vars.find(maiusculas(textoDe(v[0])));
        if (it == vars.end())
            sqlite3_result_null(c);
        else
            resultadoTexto(c, it->second);
    }
    static void setPkgvar(sqlite3_context *c, int, sqlite3_value **v)
    {
        // Values are kept as text, so a number set as 4 is read back as '4'.
        de(c).m_variaveis[maiusculas(textoDe(v[0]))] =
            numerico(v[1]) ? numeroComoTexto(v[1]) : textoDe(v[1]);
        sqlite3_result_null(c);
    }
    static void nada(sqlite3_context *c, int, sqlite3_value **) { sqlite3_result_null(c); }
    static void setEmpresa(sqlite3_context *c, int, sqlite3_value **v)
    {
        de(c).m_empresa = sqlite3_value_double(v[0]);
        sqlite3_result_null(c);
    }
    static void getEmpresa(sqlite3_context *c, int, sqlite3_value **)
    {
        sqlite3_result_double(c, de(c).m_empresa);
    }
    // The box's net weight plus its packaging and the product's tare.
    static void pesoBruto(sqlite3_context *c, int, sqlite3_value **v)
    {
        Funcoes &f = de(c);
        // The left join keeps a product that has no packaging, and COALESCE counts a missing
        // weight as 0.
        sqlite3_stmt *st = f.statement(
            c, "SELECT COALESCE(E.PESO, 0), COALESCE(P.TARA_PECA, 0) FROM \"ZAVRA_VEN.PRODUTO\" P "
               "LEFT JOIN \"ZAVRA_VEN.EMBALAGEM\" E ON E.ID_EMBALAGEM = P.ID_EMBALAGEM "
               "WHERE P.CODIGO_PRODUTO = ?1");
        if (!st)
            return;
        sqlite3_bind_value(st, 1, v[0]);
        double bruto = sqlite3_value_double(v[1]);
        // Net 12 with packaging 0.5 and tare 0.02 gives 12.52; an unknown product code leaves the
        // net weight as it came.
        if (primeiraLinha(c, f.m_db, st))
            bruto += sqlite3_column_double(st, 0) + sqlite3_column_double(st, 1);
        sqlite3_reset(st);
        sqlite3_result_double(c, bruto);
    }
    // The order's state from its newest hours-history row.
    static void situacaoOrdem(sqlite3_context *c, int, sqlite3_value **v)
    {
        Funcoes &f = de(c);
        sqlite3_stmt *st =
            f.statement(c, "SELECT SITUACAO FROM \"ZAVRA_PCP.HISTORICO_HORAS_TABELA_PCP\" "
                           "WHERE ID_TABELA_PCP = ?1 ORDER BY DATA_HORA DESC LIMIT 1");
        if (!st)
            return;
        sqlite3_bind_value(st, 1, v[0]);
        if (primeiraLinha(c, f.m_db, st)) {
            // Copied into a string before the reset, which invalidates SQLite's pointer.
            const std::string s = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            resultadoTexto(c, s == "I" ? "Iniciada" : s == "P" ? "Pausada" : "Finalizada");
        } else {
            sqlite3_result_null(c);
        }
        sqlite3_reset(st);
    }
    // The shift of an order (its id, its line's, …): the order's own, or
    // the line's.
    static void turno(sqlite3_context *c, int n, sqlite3_value **v)
    {
        if (n < 2) {
            sqlite3_result_null(c);
            return;
        }
        Funcoes &f = de(c);
        sqlite3_stmt *st = f.statement(
            c, "SELECT COALESCE(T.ID_TURNO, L.ID_TURNO) FROM \"ZAVRA_PCP.TABELA_PCP\" T "
               "LEFT JOIN \"ZAVRA_PCP.LINHA_PRODUCAO\" L ON L.ID_LINHA_PRODUCAO = ?1 "
               "WHERE T.ID_TABELA_PCP = ?2");
        if (!st)
            return;
        // The arguments arrive as order, then line, but the SQL numbers the line ?1 and the order
        // ?2, so they are bound crosswise.
        sqlite3_bind_value(st, 1, v[1]);
        sqlite3_bind_value(st, 2, v[0]);
        // The column value is copied into the result before the reset, as it is valid only while
        // the statement stands on the row.
        if (primeiraLinha(c, f.m_db, st))
            sqlite3_result_value(c, sqlite3_column_value(st, 0));
        else
            sqlite3_result_null(c);
        sqlite3_reset(st);
    }
    // A label layout used now: its date and count of uses.
    static void usoLayout(sqlite3_context *c, int, sqlite3_value **v)
    {
        Funcoes &f = de(c);
        sqlite3_stmt *st = f.statement(
            c, "UPDATE \"ZAVRA_VEN.LAYOUT_EXP\" SET DATA_UTILIZACAO = ?1, "
               "QTDE_UTILIZACAO = COALESCE(QTDE_UTILIZACAO, 0) + 1 WHERE ID_LAYOUT_EXP = ?2");
        if (!st)
            return;
        sqlite3_bind_double(st, 1, agoraEmDias());
        sqlite3_bind_value(st, 2, v[0]);
        // An update without RETURNING yields no row, so SQLITE_DONE is success; a layout id that
        // matches nothing also ends there and changes nothing.
        if (sqlite3_step(st) != SQLITE_DONE)
            sqlite3_result_error(c, sqlite3_errmsg(f.m_db), -1);
        else
            sqlite3_result_null(c);
        sqlite3_reset(st);
    }

    sqlite3 *m_db;
    std::string m_usuario;
    // What getEmpresa returns until setEmpresa is called on this connection.
    double m_empresa = 1;
    // Keyed by upper-case name and held per object, so connections do not see each other's
    // variables.
    std::map<std::string, std::string> m_variaveis;
    // By the text's address: each is a literal of this class.
    std::map<const char *, sqlite3_stmt *> m_statements;
};

} // namespace piso
