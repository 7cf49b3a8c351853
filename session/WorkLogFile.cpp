#include "session/WorkLogFile.h"

#include "core/Clock.h"
#include "core/Failure.h"
#include "core/OpenProblem.h"
#include "core/Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const QString Separator = QStringLiteral("-------------------");

// How an existing log is read and written back: the byte-order mark it began with decides.
struct LogEncoding {
    QByteArray name;
    QByteArray mark; // written before the text
};

LogEncoding ansiEncoding()
{
    const QByteArray codePage = Platform::ansiCodePage();
    if (codePage.compare("UTF-8", Qt::CaseInsensitive) == 0)
        return {"UTF-8", "\xEF\xBB\xBF"};
    return {codePage, {}};
}

LogEncoding detectEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {"UTF-8", "\xEF\xBB\xBF"};
    if (bytes.startsWith("\xFF\xFE"))
        return {"UTF-16LE", "\xFF\xFE"};
    if (bytes.startsWith("\xFE\xFF"))
        return {"UTF-16BE", "\xFE\xFF"};
    return ansiEncoding();
}

// CR LF, a lone CR and a lone LF all end a line; a break at the very end adds no empty line.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// A character that an 8-bit code page cannot hold is written as "?", the code page's
// replacement character, not as the converter's control character SUB.
QByteArray encode(const LogEncoding& encoding, const QString& text)
{
    QStringEncoder encoder(encoding.name.constData(), QStringConverter::Flag::Stateless);
    if (encoding.name.startsWith("UTF"))
        return encoder.encode(text);
    // No 8-bit code page holds a character past U+FFFF: each is one "?", whatever a converter
    // makes of its two halves (the system's own converter on Windows may give two).
    static const QRegularExpression beyondBmp(QStringLiteral("[\\x{10000}-\\x{10FFFF}]"));
    const QString narrow = QString(text).replace(beyondBmp, QStringLiteral("?"));
    QByteArray bytes = encoder.encode(narrow);
    if (!bytes.contains('\x1A'))
        return bytes;
    bytes.clear();
    for (const QChar character : narrow) {
        QByteArray one = encoder.encode(QStringView(&character, 1));
        if (one == "\x1A" && character != u'\x1A')
            one = "?";
        bytes += one;
    }
    return bytes;
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The header line: the regional short date, a blank and the regional long time; the date
// alone at exactly midnight.
QString timeStamp(const QDateTime& moment)
{
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(moment.date(), QLocale::ShortFormat);
    if (moment.time() == QTime(0, 0))
        return date;
    // The long time format of some locales names the time zone; a log line wants the clock
    // time only, as the desktop shows it.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    format = format.trimmed();
    return date + u' ' + locale.toString(moment.time(), format);
}

} // namespace

QString workLogFilePath()
{
    return Platform::joinPath(
        Platform::joinPath(Platform::appDataFolder(), QStringLiteral("Quorvine")),
        QStringLiteral("log.txt"));
}

void saveWorkLog(const QStringList& workLogLines)
{
    const QString path = workLogFilePath();
    const QString folder = QFileInfo(path).path();

    // Something in the log's place that is no file is never opened: a pipe would hold the
    // program until another one writes into it, and the new log would take a device's name.
    switch (seenOnThePath(path)) {
    case OpenProblem::Folder:
        throw Failure(QStringLiteral("Не удалось создать файл журнала работы %1: это папка, а не "
                                     "файл. Переименуйте или удалите эту папку и выйдите снова.")
                          .arg(nativePath(path)));
    case OpenProblem::Device:
        throw Failure(QStringLiteral("Не удалось создать файл журнала работы %1: это устройство "
                                     "или канал, а не файл. Переименуйте или удалите его и "
                                     "выйдите снова.")
                          .arg(nativePath(path)));
    default:
        break;
    }

    QStringList lines;
    LogEncoding encoding = ansiEncoding();
    if (QFileInfo::exists(path)) {
        const Platform::ReadResult old = Platform::readWhole(path);
        if (!old.read)
            throw Failure(QStringLiteral("Не удалось прочитать файл журнала работы %1: %2. "
                                         "Закройте программу, в которой он открыт, и выйдите "
                                         "снова.\n")
                              .arg(nativePath(path), old.reason)
                          + QStringLiteral("%1 \"%2\". %3")
                                .arg(old.opened ? QStringLiteral("Cannot read file")
                                                : QStringLiteral("Cannot open file"),
                                     nativePath(path), old.systemText));
        const QByteArray& bytes = old.bytes;
        encoding = detectEncoding(bytes);
        QStringDecoder decoder(encoding.name.constData(), QStringConverter::Flag::Stateless);
        lines = splitLines(decoder.decode(bytes.mid(encoding.mark.size())));
        lines.append(QString());
    }
    lines.append(Separator);
    lines.append(timeStamp(Clock::now()));
    lines.append(Separator);
    lines.append(workLogLines);

    QString text;
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    const QByteArray bytes = encoding.mark + encode(encoding, text);

    // The new content goes to a new file beside the log, which then takes the log's place in one
    // step, synced to the disk first: a failure on the way leaves the old log whole.
#ifndef Q_OS_WIN
    // On Windows the installer makes the log folder. No Linux package can make a folder in
    // every user's home, so there the program makes it when it is missing; a file in its place
    // still makes the log fail below.
    QDir().mkpath(folder);
#endif
    const Platform::SaveResult saved = Platform::saveWhole(path, bytes);
    if (saved.saved())
        return;
    // The user's sentence first, then the system's own words, for whoever helps them.
    const bool created = saved.step != Platform::SaveResult::Step::NotCreated;
    const QString russian = created
        ? QStringLiteral("Не удалось записать журнал работы в файл %1: %2. Проверьте, что на "
                         "диске есть место и файл не открыт в другой программе, и выйдите снова.")
              .arg(nativePath(path), saved.reason)
        : QStringLiteral("Не удалось создать файл журнала работы %1: %2. Проверьте, что папка "
                         "%3 существует и доступна для записи, а файл не помечен «Только "
                         "чтение», и выйдите снова.")
              .arg(nativePath(path), saved.reason, nativePath(folder));
    throw Failure(russian + u'\n'
                  + QStringLiteral("%1 \"%2\". %3")
                        .arg(created ? QStringLiteral("Cannot write file")
                                     : QStringLiteral("Cannot create file"),
                             nativePath(path), saved.systemText));
}
