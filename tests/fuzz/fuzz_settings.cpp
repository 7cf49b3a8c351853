// Fuzzes the reading of the outside program's settings file dpu.cfg: whatever the bytes, the
// reader gives a path, nothing, or a Failure, and reads the same bytes the same way twice.

#include "core/Failure.h"
#include "session/SettingsFile.h"

#include <QBuffer>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

// A path, nothing, or the failure's message.
QString reading(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        const std::optional<QString> path = readConfiguredPath(buffer, QStringLiteral("dpu.cfg"));
        return path ? QStringLiteral("path: ") + *path : QStringLiteral("none");
    } catch (const Failure& failure) {
        if (!failure.message().startsWith(u"Не удалось прочитать файл настроек dpu.cfg: "))
            std::abort();
        return QStringLiteral("failure: ") + failure.message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString first = reading(bytes);
    if (reading(bytes) != first) {
        std::fprintf(stderr, "fuzz_settings: two readings differ\n");
        std::abort();
    }
    return 0;
}
