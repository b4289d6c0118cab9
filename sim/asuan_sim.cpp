// An "Asuan" conveyor controller for trying a tag line without one: a Modbus
// TCP server on loopback that serves the holding registers of a tag map and
// hands boxes over the way the line expects.
//
//   asuan_sim [--port N] [--map FILE] [--box STRING]... [--boxes FILE] [--repeat]
//
// A box is presented by putting the character codes of its box string (at
// most 32 characters) into the 32 data items BASE[0] .. BASE[31], the code
// --pad (default 0, no character) after its end, and 1 into the identifier
// item. When the line writes 0 to the handshake item the box is taken and the
// identifier goes back to 0; when it writes 1 again the box is done and the
// next one is presented. Boxes come from --box and --boxes (one per line) or,
// when neither is given, from standard input as they are typed.
//
// --port 0 picks a free port. The first line on standard output is
// "listening on 127.0.0.1:<port>"; then each box prints "presented <n>:
// <string>", "taken <n>" and "done <n>".

#include "platform/tags/client/ItemCodec.h"
#include "platform/tags/client/TagMap.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kDataItems = 32;

struct ModbusFree {
    void operator()(modbus_t *ctx) const { modbus_free(ctx); }
};
struct MappingFree {
    void operator()(modbus_mapping_t *mapping) const { modbus_mapping_free(mapping); }
};

// The controller's side of the box hand-over, over the registers of the map.
class Conveyor {
public:
    Conveyor(const tags::TagMap &map, const std::string &ident, const std::string &handshake,
             const std::string &dataBase, int pad)
        : m_ident(required(map, ident)), m_handshake(required(map, handshake)), m_pad(pad)
    {
        for (int i = 0; i < kDataItems; ++i)
            m_data.push_back(required(map, dataBase + "[" + std::to_string(i) + "]"));
        m_mapping.reset(modbus_mapping_new(0, 0, map.registerSpan(), 0));
        if (!m_mapping)
            throw std::runtime_error("cannot allocate the registers");
    }

    modbus_mapping_t *mapping() const { return m_mapping.get(); }

    void queue(std::string box) { m_boxes.push_back(std::move(box)); }
    void setRepeat(bool repeat) { m_repeat = repeat; }

    // Follows the handshake item after each request and each new box.
    void step()
    {
        const int handshake = handshakeValue();
        if (m_state == State::Presented && handshake == 0) {
            put(m_ident, 0);
            m_state = State::Taken;
            std::printf("taken %d\n", m_count);
        } else if (m_state == State::Taken && handshake == 1) {
            m_state = State::Idle;
            std::printf("done %d\n", m_count);
        }
        if (m_state == State::Idle && handshake == 1 && !m_boxes.empty())
            present();
        std::fflush(stdout);
    }

private:
    enum class State { Idle, Presented, Taken };

    static const tags::TagItem &required(const tags::TagMap &map, const std::string &name)
    {
        const tags::TagItem *item = map.find(name);
        if (!item)
            throw std::runtime_error("the tag map has no item " + name);
        return *item;
    }

    void put(const tags::TagItem &item, std::int64_t value)
    {
        std::vector<std::uint16_t> registers;
        if (!tags::ItemCodec::encode(item, tags::ItemCodec::integer(value), registers))
            throw std::runtime_error("item " + item.name + " cannot hold " + std::to_string(value));
        for (std::size_t i = 0; i < registers.size(); ++i)
            m_mapping->tab_registers[item.address + i] = registers[i];
    }

    // Whatever the line wrote, as a number; -1 for anything else.
    int handshakeValue() const
    {
        const TagValue v =
            tags::ItemCodec::decode(m_handshake, m_mapping->tab_registers + m_handshake.address);
        if (v.type == TAG_VALUE_INTEGER)
            return v.integer == 0 || v.integer == 1 ? static_cast<int>(v.integer) : -1;
        if (v.type == TAG_VALUE_TEXT)
            return std::string(v.text) == "0" ? 0 : std::string(v.text) == "1" ? 1 : -1;
        return -1;
    }

    void present()
    {
        const std::string box = m_boxes.front();
        m_boxes.pop_front();
        if (m_repeat)
            m_boxes.push_back(box);
        for (int i = 0; i < kDataItems; ++i) {
            const auto index = static_cast<std::size_t>(i);
            put(m_data[index], index < box.size() ? static_cast<unsigned char>(box[index]) : m_pad);
        }
        put(m_ident, 1);
        m_state = State::Presented;
        std::printf("presented %d: %s\n", ++m_count, box.c_str());
    }

    const tags::TagItem &m_ident;
    const tags::TagItem &m_handshake;
    std::vector<std::reference_wrapper<const tags::TagItem>> m_data;
    int m_pad;
    std::unique_ptr<modbus_mapping_t, MappingFree> m_mapping;
    std::deque<std::string> m_boxes;
    bool m_repeat = false;
    State m_state = State::Idle;
    int m_count = 0;
};

bool acceptableBox(const std::string &box)
{
    return !box.empty() && box.size() <= kDataItems;
}

// Splits what arrives on standard input into box strings.
class LineReader {
public:
    // False at the end of input.
    bool read(std::vector<std::string> &lines)
    {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0)
            return false;
        m_pending.append(buffer, static_cast<std::size_t>(n));
        std::size_t newline;
        while ((newline = m_pending.find('\n')) != std::string::npos) {
            std::string line = m_pending.substr(0, newline);
            m_pending.erase(0, newline + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            lines.push_back(std::move(line));
        }
        return true;
    }

private:
    std::string m_pending;
};

int serve(modbus_t *ctx, int listener, Conveyor &conveyor, bool fromInput)
{
    std::vector<int> clients;
    LineReader input;
    bool inputOpen = fromInput;
    std::vector<std::uint8_t> query(MODBUS_TCP_MAX_ADU_LENGTH);
    while (true) {
        std::vector<pollfd> fds;
        fds.push_back({listener, POLLIN, 0});
        if (inputOpen)
            fds.push_back({STDIN_FILENO, POLLIN, 0});
        for (int c : clients)
            fds.push_back({c, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            std::perror("poll");
            return 1;
        }
        for (const pollfd &p : fds) {
            if (p.revents == 0)
                continue;
            if (p.fd == listener) {
                const int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0)
                    clients.push_back(c);
            } else if (p.fd == STDIN_FILENO && inputOpen) {
                std::vector<std::string> lines;
                inputOpen = input.read(lines);
                for (const std::string &line : lines) {
                    if (line.empty())
                        continue;
                    if (acceptableBox(line))
                        conveyor.queue(line);
                    else
                        std::fprintf(stderr, "ignored, more than %d characters: %s\n", kDataItems,
                                     line.c_str());
                }
                conveyor.step();
            } else {
                modbus_set_socket(ctx, p.fd);
                const int rc = modbus_receive(ctx, query.data());
                if (rc > 0) {
                    modbus_reply(ctx, query.data(), rc, conveyor.mapping());
                    conveyor.step();
                } else if (rc < 0) {
                    ::close(p.fd);
                    std::erase(clients, p.fd);
                }
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in \"Asuan\" conveyor controller (Modbus TCP)"));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("TCP port (default 9103; 0 picks a free one)."),
                                  QStringLiteral("port"), QStringLiteral("9103"));
    const QCommandLineOption listen(
        QStringLiteral("listen"), QStringLiteral("IPv4 address to listen on (default 127.0.0.1)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption map(QStringLiteral("map"),
                                 QStringLiteral("Tag map (default: the tag client's default map)."),
                                 QStringLiteral("file"));
    const QCommandLineOption ident(
        QStringLiteral("ident"), QStringLiteral("Identifier item (default ESTEIRA.IDENTIFICADOR)."),
        QStringLiteral("name"), QStringLiteral("ESTEIRA.IDENTIFICADOR"));
    const QCommandLineOption handshake(
        QStringLiteral("handshake"),
        QStringLiteral("Handshake item the line writes (default ESTEIRA.LEITURA_OK)."),
        QStringLiteral("name"), QStringLiteral("ESTEIRA.LEITURA_OK"));
    const QCommandLineOption data(
        QStringLiteral("data"),
        QStringLiteral(
            "Base name of the 32 data items, NAME[0] .. NAME[31] (default ESTEIRA.DADOS)."),
        QStringLiteral("name"), QStringLiteral("ESTEIRA.DADOS"));
    const QCommandLineOption box(QStringLiteral("box"),
                                 QStringLiteral("A box string to present (repeatable)."),
                                 QStringLiteral("string"));
    const QCommandLineOption boxes(QStringLiteral("boxes"),
                                   QStringLiteral("File of box strings, one per line."),
                                   QStringLiteral("file"));
    const QCommandLineOption repeat(QStringLiteral("repeat"),
                                    QStringLiteral("Start the list again after the last box."));
    const QCommandLineOption pad(
        QStringLiteral("pad"),
        QStringLiteral("Code in data items past the end of a box string (default 0)."),
        QStringLiteral("code"), QStringLiteral("0"));
    parser.addOptions({port, listen, map, ident, handshake, data, box, boxes, repeat, pad});
    parser.process(app);

    std::vector<std::string> list;
    for (const QString &b : parser.values(box))
        list.push_back(b.toStdString());
    if (parser.isSet(boxes)) {
        QFile file(parser.value(boxes));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 2;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (!line.isEmpty())
                list.push_back(line.toStdString());
        }
    }
    for (const std::string &b : list) {
        if (!acceptableBox(b)) {
            std::fprintf(stderr, "box string longer than %d characters: %s\n", kDataItems,
                         b.c_str());
            return 2;
        }
    }
    bool portOk = false;
    bool padOk = false;
    const uint portNumber = parser.value(port).toUInt(&portOk);
    const uint padCode = parser.value(pad).toUInt(&padOk);
    if (!portOk || portNumber > 65535 || !padOk || padCode > 255) {
        std::fprintf(stderr, "--port takes 0 to 65535 and --pad 0 to 255\n");
        return 2;
    }

    const std::string mapPath =
        parser.isSet(map) ? parser.value(map).toStdString() : tags::TagMap::defaultPath();
    tags::TagMap tagMap; // the conveyor refers to its items
    std::unique_ptr<Conveyor> conveyor;
    try {
        tagMap = tags::TagMap::load(mapPath);
        conveyor = std::make_unique<Conveyor>(
            tagMap, parser.value(ident).toStdString(), parser.value(handshake).toStdString(),
            parser.value(data).toStdString(), static_cast<int>(padCode));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    for (std::string &b : list)
        conveyor->queue(std::move(b));
    conveyor->setRepeat(parser.isSet(repeat));

    const std::string address = parser.value(listen).toStdString();
    std::unique_ptr<modbus_t, ModbusFree> ctx(
        modbus_new_tcp(address.c_str(), static_cast<int>(portNumber)));
    const int listener = ctx ? modbus_tcp_listen(ctx.get(), 8) : -1;
    if (listener < 0) {
        std::fprintf(stderr, "cannot listen on %s:%u: %s\n", address.c_str(), portNumber,
                     modbus_strerror(errno));
        return 1;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener, reinterpret_cast<sockaddr *>(&bound), &length);
    std::signal(SIGPIPE, SIG_IGN);
    std::printf("listening on %s:%u\n", address.c_str(), ntohs(bound.sin_port));
    std::fflush(stdout);

    const bool fromInput = !parser.isSet(box) && !parser.isSet(boxes);
    return serve(ctx.get(), listener, *conveyor, fromInput);
}
