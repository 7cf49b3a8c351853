// pu3merge-cli: the merge without a window, for scripts, batch work and tests. It drives the
// same session as the window: choose the database, the organisation and the draft pack, the
// pack file, the months to keep and the experience mode, then merge.

#include "core/Failure.h"
#include "session/MergeSession.h"
#include "cli/TerminalDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Exit statuses.
constexpr int Done = 0;
constexpr int Stopped = 1;   // a check stopped the merge, or a file could not be opened
constexpr int Failed = 2;    // a failure broke the merge off
constexpr int UsageError = 64;

const char* const Usage =
    "Использование:\n"
    "  pu3merge-cli --db ПУТЬ --pack ПУТЬ [--organization ID] [--package ID]\n"
    "               [--keep-months N] [--experience add|replace]\n"
    "               [--confirm-name yes|no|ask] [--yes]\n"
    "\n"
    "Объединяет данные пачки ПУ-3 (файл --pack) с черновой пачкой ПУ-3 в базе данных\n"
    "программы ВводДПУ (файл --db). Перед работой рядом с базой создается резервная копия.\n"
    "\n"
    "  --db ПУТЬ             файл базы данных ВводДПУ (data.db); без него берется файл\n"
    "                        из настроек программы ВводДПУ (dpu.cfg)\n"
    "  --pack ПУТЬ           файл пачки ПУ-3 с новыми данными\n"
    "  --organization ID     организация (organization.id); по умолчанию первая\n"
    "  --package ID          черновая пачка ПУ-3 организации (package.id); по умолчанию первая\n"
    "  --keep-months N       сохранить исходные данные за месяцы 1-N (0..12, по умолчанию 0)\n"
    "  --experience MODE     сведения о стаже: add - добавлять, replace - заменять\n"
    "                        (по умолчанию replace)\n"
    "  --confirm-name ОТВЕТ  ответ на вопрос о сотруднике, найденном по ФИО: yes, no или\n"
    "                        ask - спросить в терминале (по умолчанию ask, если ввод идет\n"
    "                        с терминала, иначе no)\n"
    "  --yes                 ответить «да» на предупреждение о замене данных за все месяцы\n"
    "                        (без него вопрос задается в терминале, а без терминала - «нет»)\n"
    "  --help                эта справка\n"
    "\n"
    "Журнал работы выводится в стандартный вывод, сообщения и вопросы - в поток ошибок.\n"
    "Коды завершения: 0 - данные загружены до конца пачки; 1 - объединение остановлено\n"
    "проверкой или файл не открылся; 2 - ошибка во время работы; 64 - ошибка в параметрах.\n";

struct Options {
    QString db;
    QString pack;
    std::optional<qlonglong> organization;
    std::optional<qlonglong> package;
    int keepMonths = 0;
    ExperienceMode experienceMode = ExperienceMode::Replace;
    std::optional<TerminalDialogs::Reply> confirmName;
    bool yes = false;
    bool help = false;
};

struct UsageFailure {
    QString text;
};

// A log line that cannot be written (the reader of a pipe went away, the disk is full) is a
// failure like any other: raised through the log's direct connection into the operation that
// added the line, it breaks a merge off and its writes are undone. Later lines are dropped.
void writeOut(const QString& line)
{
    static bool broken = false;
    if (broken)
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) {
        broken = true;
        throw Failure(QStringLiteral("Не удалось вывести журнал работы: ")
                      + QString::fromLocal8Bit(std::strerror(errno)));
    }
}

qlonglong wholeNumber(const QString& option, const QString& value, qlonglong min, qlonglong max)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    if (!ok || number < min || number > max)
        throw UsageFailure{QStringLiteral("недопустимое значение %1: «%2»").arg(option, value)};
    return number;
}

Options parse(const QStringList& arguments)
{
    Options options;
    bool packGiven = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString name = arguments[i];
        QString value;
        bool hasValue = false;
        const qsizetype equals = name.indexOf(u'=');
        if (name.startsWith(u"--") && equals > 0) {
            value = name.mid(equals + 1);
            name = name.left(equals);
            hasValue = true;
        }
        const auto takeValue = [&]() -> QString {
            if (hasValue)
                return value;
            if (i + 1 >= arguments.size())
                throw UsageFailure{QStringLiteral("у параметра %1 нет значения").arg(name)};
            return arguments[++i];
        };
        const auto noValue = [&] {
            if (hasValue)
                throw UsageFailure{QStringLiteral("параметр %1 не принимает значения").arg(name)};
        };
        if (name == u"--help" || name == u"-h") {
            noValue();
            options.help = true;
        } else if (name == u"--db") {
            options.db = takeValue();
            if (options.db.isEmpty())
                throw UsageFailure{QStringLiteral("пустой путь в параметре --db")};
        } else if (name == u"--pack") {
            options.pack = takeValue();
            packGiven = true;
        } else if (name == u"--organization") {
            options.organization = wholeNumber(name, takeValue(), LLONG_MIN, LLONG_MAX);
        } else if (name == u"--package") {
            options.package = wholeNumber(name, takeValue(), LLONG_MIN, LLONG_MAX);
        } else if (name == u"--keep-months") {
            options.keepMonths = int(wholeNumber(name, takeValue(), 0, 12));
        } else if (name == u"--experience") {
            const QString mode = takeValue();
            if (mode == u"add")
                options.experienceMode = ExperienceMode::Add;
            else if (mode == u"replace")
                options.experienceMode = ExperienceMode::Replace;
            else
                throw UsageFailure{
                    QStringLiteral("--experience принимает add или replace, а не «%1»").arg(mode)};
        } else if (name == u"--confirm-name") {
            const QString reply = takeValue();
            if (reply == u"yes")
                options.confirmName = TerminalDialogs::Reply::Yes;
            else if (reply == u"no")
                options.confirmName = TerminalDialogs::Reply::No;
            else if (reply == u"ask")
                options.confirmName = TerminalDialogs::Reply::Ask;
            else
                throw UsageFailure{
                    QStringLiteral("--confirm-name принимает yes, no или ask, а не «%1»")
                        .arg(reply)};
        } else if (name == u"--yes") {
            noValue();
            options.yes = true;
        } else {
            throw UsageFailure{QStringLiteral("неизвестный параметр «%1»").arg(arguments[i])};
        }
    }
    if (!options.help && (!packGiven || options.pack.isEmpty()))
        throw UsageFailure{QStringLiteral("не указан файл пачки (--pack)")};
    return options;
}

// Makes the organisation and the draft pack of the options current; a missing one is a usage
// error, since the command was given something that is not there.
void chooseRows(MergeSession& session, const Options& options)
{
    DbList& organizations = session.database.OrganizationList;
    DbList& packages = session.database.PackageList;
    if (options.organization
        && !organizations.locate({QStringLiteral("id")}, {*options.organization}))
        throw UsageFailure{
            QStringLiteral("в базе данных нет организации с id %1").arg(*options.organization)};
    if (organizations.rowCount() == 0)
        throw UsageFailure{QStringLiteral("в базе данных нет ни одной организации")};
    const QString organization = QString::number(organizations.value(QStringLiteral("id")).toLongLong());
    if (options.package) {
        if (!packages.locate({QStringLiteral("id")}, {*options.package}))
            throw UsageFailure{QStringLiteral("у организации с id %1 нет черновой пачки ПУ-3 с id %2")
                                   .arg(organization)
                                   .arg(*options.package)};
    } else if (packages.rowCount() == 0) {
        throw UsageFailure{
            QStringLiteral("у организации с id %1 нет черновых пачек ПУ-3").arg(organization)};
    }
}

int run(const Options& options)
{
    TerminalDialogs dialogs;
    dialogs.monthsWarning = options.yes ? TerminalDialogs::Reply::Yes
        : TerminalDialogs::inputIsTerminal() ? TerminalDialogs::Reply::Ask
                                             : TerminalDialogs::Reply::No;
    dialogs.nameConfirmation = options.confirmName.value_or(
        TerminalDialogs::inputIsTerminal() ? TerminalDialogs::Reply::Ask
                                           : TerminalDialogs::Reply::No);
    // A dialog returns full paths; so does the command.
    if (!options.db.isEmpty())
        dialogs.databasePath = QDir::toNativeSeparators(QFileInfo(options.db).absoluteFilePath());
    dialogs.packPath = QDir::toNativeSeparators(QFileInfo(options.pack).absoluteFilePath());

    MergeSession session(dialogs);
    QObject::connect(&session.workLog, &WorkLog::lineAdded, &writeOut);

    if (session.OpenSourceDatabase() != Outcome::Done)
        return Stopped;
    chooseRows(session, options);

    if (session.OpenPackFile() != Outcome::Done)
        return Stopped;

    session.MonthsToKeep = options.keepMonths;
    session.ShowMonthsToKeep();
    session.ExperienceMode = options.experienceMode;
    return session.MergePack() == Outcome::Done ? Done : Stopped;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pu3merge-cli"));
#ifdef SIGPIPE
    // Output closed early (pu3merge-cli ... | head) is a failed write, not the end of the
    // program half-way through a merge.
    std::signal(SIGPIPE, SIG_IGN);
#endif

    Options options;
    try {
        options = parse(QCoreApplication::arguments());
    } catch (const UsageFailure& usage) {
        TerminalDialogs::printError(QStringLiteral("pu3merge-cli: ") + usage.text
                                    + QStringLiteral("\nСправка: pu3merge-cli --help"));
        return UsageError;
    }
    if (options.help) {
        try {
            writeOut(QString::fromUtf8(Usage).chopped(1));
        } catch (const Failure&) {
            return Failed;
        }
        return Done;
    }

    int status = Failed;
    try {
        status = run(options);
    } catch (const UsageFailure& usage) {
        TerminalDialogs::printError(QStringLiteral("pu3merge-cli: ") + usage.text);
        status = UsageError;
    } catch (const Failure& failure) {
        const QString text = failureText(failure);
        if (!text.isEmpty())
            TerminalDialogs::printError(text);
        status = Failed;
    } catch (const std::exception& error) {
        TerminalDialogs::printError(QString::fromLocal8Bit(error.what()));
        status = Failed;
    }
    std::fflush(stdout);
    return status;
}
