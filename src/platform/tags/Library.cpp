#include "Library.h"

#include "LibraryError.h"

#include "platform/core/InstallLayout.h"

#include <QFileInfo>

#include <cstring>
#include <limits>
#include <vector>

namespace tags {

namespace {

// Texts cross as 8-bit text, one character per byte.
QByteArray eightBit(const QString &text)
{
    return text.toLatin1();
}

bool toTagValue(const core::Variant &value, TagValue &out)
{
    out = TagValue{};
    switch (value.type()) {
    case core::VarType::Null:
    case core::VarType::Blob:
        return false;
    case core::VarType::Boolean:
    case core::VarType::Byte:
    case core::VarType::SmallInt:
    case core::VarType::Integer:
    case core::VarType::Int64:
        out.type = TAG_VALUE_INTEGER;
        out.integer = value.toInt64();
        return true;
    case core::VarType::Single:
    case core::VarType::Double:
    case core::VarType::Currency:
    case core::VarType::DateTime:
        out.type = TAG_VALUE_REAL;
        out.real = value.toDouble();
        return true;
    case core::VarType::String:
    case core::VarType::UString:
    case core::VarType::OleStr: {
        const QByteArray text = eightBit(value.toString());
        if (text.size() > TAG_TEXT_MAX)
            return false;
        out.type = TAG_VALUE_TEXT;
        std::memcpy(out.text, text.constData(), static_cast<std::size_t>(text.size()));
        return true;
    }
    }
    return false;
}

core::Variant fromTagValue(const TagValue &value)
{
    switch (value.type) {
    case TAG_VALUE_INTEGER:
        if (value.integer >= std::numeric_limits<std::int32_t>::min() &&
            value.integer <= std::numeric_limits<std::int32_t>::max())
            return core::Variant::fromInt(value.integer, core::VarType::Integer);
        return core::Variant::fromInt(value.integer, core::VarType::Int64);
    case TAG_VALUE_REAL:
        return core::Variant::fromDouble(value.real);
    case TAG_VALUE_TEXT:
        return core::Variant::fromString(
            QString::fromLatin1(value.text,
                                static_cast<qsizetype>(::strnlen(value.text, TAG_TEXT_SIZE))),
            core::VarType::String);
    default:
        return core::Variant::null();
    }
}

// Calls a "fill this buffer" entry point, growing the buffer when the text
// did not fit; nothing when the call fails.
template <typename Call> std::optional<QString> fetchText(Call call)
{
    std::vector<char> buffer(256);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::int32_t length = call(buffer.data(), static_cast<std::int32_t>(buffer.size()));
        if (length < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) < buffer.size())
            return QString::fromLatin1(buffer.data(), length);
        buffer.resize(static_cast<std::size_t>(length) + 1);
    }
    return std::nullopt;
}

} // namespace

QString Library::fileName()
{
    return QStringLiteral("libproducao_tags.so");
}

QString Library::defaultPath()
{
    const QString env = qEnvironmentVariable("PRODUCAO_TAG_LIBRARY");
    if (!env.isEmpty())
        return env;
    return core::InstallLayout::libraryFolder() + QLatin1Char('/') + fileName();
}

template <typename Fn> Fn Library::resolve(const char *name)
{
    const QFunctionPointer f = m_library.resolve(name);
    if (!f)
        throw LibraryError(
            LibraryError::Kind::EntryPointMissing,
            QStringLiteral("%1: no entry point %2").arg(m_path, QString::fromLatin1(name)));
    return reinterpret_cast<Fn>(f);
}

Library::Library(const QString &path) : m_path(path)
{
    if (!QFileInfo(path).isFile())
        throw LibraryError(LibraryError::Kind::FileMissing,
                           QStringLiteral("%1: no such file").arg(path));
    m_library.setFileName(path);
    m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!m_library.load())
        throw LibraryError(LibraryError::Kind::NotLoadable, m_library.errorString());
    try {
        m_connect = resolve<ConnectOPCFn>("ConnectOPC");
        m_addGroup = resolve<AddOPCGroupFn>("AddOPCGroup");
        m_itemCount = resolve<NumberOfOPCItemsFn>("NumberOfOPCItems");
        m_itemName = resolve<GetOPCItemNameFn>("GetOPCItemName");
        m_addItem = resolve<AddOPCItemFn>("AddOPCItem");
        m_read = resolve<ReadOPCItemFn>("ReadOPCItem");
        m_toDate = resolve<ConvertFileTimeToVBDateFn>("ConvertFileTimeToVBDate");
        m_write = resolve<WriteOPCItemFn>("WriteOPCItem");
        m_removeItem = resolve<RemoveOPCItemFn>("RemoveOPCItem");
        m_removeGroup = resolve<RemoveOPCGroupFn>("RemoveOPCGroup");
        m_disconnect = resolve<DisconnectOPCFn>("DisconnectOPC");
    } catch (...) {
        m_library.unload();
        throw;
    }
    m_lastError = reinterpret_cast<GetOPCLastErrorFn>(m_library.resolve("GetOPCLastError"));
}

Library::~Library()
{
    m_library.unload();
}

QString Library::lastError() const
{
    if (!m_lastError)
        return {};
    return fetchText([this](char *buffer, std::int32_t size) { return m_lastError(buffer, size); })
        .value_or(QString());
}

int Library::connect(const QString &machineName, const QString &serverName, bool buffering)
{
    return m_connect(eightBit(machineName).constData(), eightBit(serverName).constData(),
                     buffering ? -1 : 0);
}

int Library::addGroup(int connection, const QString &groupName, int updateRate, float deadBand)
{
    std::int32_t rate = updateRate;
    return m_addGroup(connection, eightBit(groupName).constData(), &rate, &deadBand);
}

int Library::itemCount(int connection)
{
    return m_itemCount(connection);
}

std::optional<QString> Library::itemName(int connection, int index)
{
    return fetchText([&](char *buffer, std::int32_t size) {
        return m_itemName(connection, index, buffer, size);
    });
}

int Library::addItem(int connection, int group, const QString &itemName)
{
    return m_addItem(connection, group, eightBit(itemName).constData());
}

Client::Reading Library::readItem(int connection, int group, int item)
{
    TagValue value{};
    std::uint64_t fileTime = 0;
    std::int32_t quality = 0;
    Reading reading;
    reading.ok = m_read(connection, group, item, &value, &fileTime, &quality) == 0;
    reading.value = reading.ok ? fromTagValue(value) : core::Variant::null();
    reading.fileTime = fileTime;
    reading.quality = quality;
    return reading;
}

core::DateTime Library::fileTimeToDate(std::uint64_t fileTime)
{
    double date = 0.0;
    m_toDate(&fileTime, &date);
    return core::DateTime(date);
}

bool Library::writeItem(int connection, int group, int item, const core::Variant &value)
{
    TagValue tagValue{};
    if (!toTagValue(value, tagValue))
        return false;
    return m_write(connection, group, item, &tagValue, 0) == 0;
}

bool Library::removeItem(int connection, int group, int item)
{
    return m_removeItem(connection, group, item) == 0;
}

bool Library::removeGroup(int connection, int group)
{
    return m_removeGroup(connection, group) == 0;
}

bool Library::disconnect(int connection)
{
    return m_disconnect(connection) == 0;
}

} // namespace tags
