#include "core/OpenProblem.h"

#include "core/Dialogs.h"
#include "core/Failure.h"
#include "core/WorkLog.h"

#include <QFileInfo>

OpenProblem seenOnThePath(const QString& path)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.exists())
        return OpenProblem::Missing;
    if (info.isDir())
        return OpenProblem::Folder;
    if (!info.isFile())
        return OpenProblem::Device;
    if (!info.isReadable())
        return OpenProblem::NoAccess;
    return OpenProblem::None;
}

QString whyNotOpened(const QString& path, OpenProblem met, const QString& detail)
{
    return whyNotOpened(path, Problem{met, detail.isNull() ? QStringList() : QStringList{detail}});
}

QString whyNotOpened(const QString& path, const Problem& met)
{
    OpenProblem problem = met.kind;
    if (problem != OpenProblem::PathTooLong) {
        if (const OpenProblem seen = seenOnThePath(path); seen != OpenProblem::None)
            problem = seen;
    }
    const QString detail = met.details.value(0);
    const QString because = QStringLiteral("Причина: ");
    switch (problem) {
    case OpenProblem::None:
        return QString();
    case OpenProblem::Missing:
        return because + QStringLiteral("файл не существует");
    case OpenProblem::Folder:
        return because + QStringLiteral("это папка, а не файл");
    case OpenProblem::Device:
        return because + QStringLiteral("это устройство или канал, а не файл");
    case OpenProblem::NoAccess:
        return because + QStringLiteral("нет доступа к файлу");
    case OpenProblem::PathTooLong:
        return because + QStringLiteral("путь к файлу длиннее %1 знаков").arg(detail);
    case OpenProblem::Held:
        return because + QStringLiteral("файл занят другой программой");
    case OpenProblem::DatabaseHeld:
        // The window keeps the database it has chosen to itself: it may be the holder too.
        return because
            + QStringLiteral("файл занят другой программой: ВводДПУ или окном «Объединение пачек "
                             "ПУ-3» (оно держит выбранную в нем базу данных до выхода или выбора "
                             "другого файла); закройте ВводДПУ или выйдите из окна кнопкой "
                             "«Выход» и выберите файл снова");
    case OpenProblem::NotADatabase:
        return because + QStringLiteral("файл не является базой данных программы ВводДПУ");
    case OpenProblem::ChangedWhileOpened:
        return because
            + QStringLiteral("файл изменен другой программой, пока он открывался (например, "
                             "поверх него скопирован другой файл): прочитанное из него смешало бы "
                             "два его состояния, поэтому ни резервная копия, ни объединение не "
                             "сделаны; проверьте файл и выберите его снова");
    case OpenProblem::Interrupted:
        return because + QStringLiteral("копирование прервано нажатием Ctrl+C");
    case OpenProblem::NoDatabase:
        return because + QStringLiteral("файл не является базой данных");
    case OpenProblem::OtherKind:
        return because + QStringLiteral("это не база данных программы ВводДПУ: ") + detail;
    case OpenProblem::Damaged:
        return because + QStringLiteral("файл поврежден")
            + (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail);
    case OpenProblem::Unreadable:
        return because
            + QStringLiteral("файл не удалось прочитать (сообщение SQLite: %1)").arg(detail);
    case OpenProblem::OtherEncoding:
        return because
            + QStringLiteral("тексты в копии записаны в кодировке %1, а в базе данных — в %2; "
                             "программа не может перенести их в базу данных")
                  .arg(detail, met.details.value(1));
    case OpenProblem::TheDatabaseItself:
        return because + QStringLiteral("это сам файл базы данных, а не ее резервная копия");
    case OpenProblem::StateNotKept:
        return because
            + QStringLiteral("не удалось сохранить ее текущее состояние в резервную копию ")
            + detail;
    case OpenProblem::Other:
        return because + detail;
    }
    return because + detail;
}

QString whyNotOpened(const QString& path, const std::exception& failure)
{
    const auto* known = dynamic_cast<const Failure*>(&failure);
    return whyNotOpened(path, OpenProblem::Other,
                        known ? known->message() : QString::fromLocal8Bit(failure.what()));
}

Outcome tellNotOpened(Dialogs& dialogs, WorkLog& workLog, const QString& path,
                      const QString& reason)
{
    const QString cannotOpen = QStringLiteral("Не удалось открыть файл");
    dialogs.showFileNotOpened(cannotOpen, reason);
    workLog.addLine(cannotOpen + u' ' + path);
    // A reason may carry the engine's own words on a line of their own.
    for (const QString& line : reason.split(u'\n'))
        workLog.addLine(line);
    return Outcome::stopped(cannotOpen + u'\n' + reason);
}
