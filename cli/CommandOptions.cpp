/*
 * Turns the argument list of one command line into the fields of a CommandOptions and holds the
 * help text. Qt's parser splits the arguments, and read then applies the rules that the parser
 * lacks: no option given twice, no stray words, number ranges, fixed choices, and which options go
 * together. The first broken rule throws a UsageFailure with a Russian message, so one run reports
 * one error. The switches are stored before the first throw, which lets a caller that catches the
 * failure still see what they asked for. Three kinds of work are told apart at the end, in this
 * order: a check, a restore or a list of backups, and a merge.
 */
#include "cli/CommandOptions.h"

#include "core/Text.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTranslator>

#include <algorithm>
#include <climits>

namespace {

// The ranges, choices and defaults are written here by hand and nothing ties them to read. A
// change to the 0..12 limit or to the accepted words has to be made in both places.
const char* const Usage
    = "Использование:\n"
      "  pu3merge-cli --db ПУТЬ --pack ПУТЬ [--organization ID] [--package ID]\n"
      "               [--keep-months N] [--experience add|replace]\n"
      "               [--confirm-name yes|no|ask] [--yes] [--dry-run] [--json]\n"
      "               [--report ФАЙЛ]\n"
      "  pu3merge-cli --check --pack ПУТЬ [--db ПУТЬ [--organization ID] [--package ID]]\n"
      "               [--keep-months N] [--json] [--report ФАЙЛ]\n"
      "  pu3merge-cli --db ПУТЬ --list-backups [--json]\n"
      "  pu3merge-cli --db ПУТЬ --restore КОПИЯ [--yes] [--json]\n"
      "  pu3merge-cli --help | --version\n"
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
      "                        ask - спросить в терминале (по умолчанию ask; если ввод идет\n"
      "                        не с терминала, такой вопрос останавливает объединение,\n"
      "                        и его изменения отменяются)\n"
      "  --yes                 ответить «да» на предупреждение о замене данных за все месяцы,\n"
      "                        а с --restore - на вопрос о копии, возможно, другой базы\n"
      "                        (без него вопрос задается в терминале, а без терминала - «нет»)\n"
      "  --dry-run             пробный запуск: все проверки, вопросы, журнал и итоги, но\n"
      "                        изменения в базе данных в конце отменяются, а резервная копия\n"
      "                        не создается\n"
      "  --json                вывести итог работы в стандартный вывод одним объектом JSON;\n"
      "                        журнал работы тогда выводится в поток ошибок\n"
      "  --report ФАЙЛ         записать сверку для Excel: итоги по месяцам до и после\n"
      "                        объединения и в файле пачки, сотрудники и их изменения\n"
      "                        (после пробного запуска - то, что было бы записано); книга\n"
      "                        Excel, если имя оканчивается на .xlsx, иначе файл CSV;\n"
      "                        таблица длиннее листа Excel продолжается на следующих\n"
      "                        листах, а текст длиннее ячейки обрезается, и сверка\n"
      "                        полностью сохраняется рядом в файл .csv\n"
      "  --check               проверить файл пачки, ничего не записывая: все ошибки, на\n"
      "                        которых остановится объединение, и предупреждения о том,\n"
      "                        что оно сделает, вероятно, не так, как задумано; с --db -\n"
      "                        и то, как объединение найдет каждого сотрудника; --report\n"
      "                        записывает найденное в книгу Excel или файл CSV\n"
      "  --list-backups        показать резервные копии базы данных (новые сверху): когда\n"
      "                        сделана, размер и рабочие пачки ПУ-3 в ней; копия, возможно,\n"
      "                        другой базы данных (с тем же именем) отмечена\n"
      "  --restore КОПИЯ       восстановить базу данных из резервной копии; текущее\n"
      "                        состояние базы сначала сохраняется в новой резервной копии\n"
      "  --version             версия программы\n"
      "  -h, --help            эта справка\n"
      "\n"
      "Журнал работы выводится в стандартный вывод, сообщения и вопросы - в поток ошибок.\n"
      "Пока идет объединение, в терминале обновляется строка с ходом работы.\n"
      "Коды завершения: 0 - данные загружены до конца пачки (если после этого не удалось\n"
      "вывести журнал, в поток ошибок выводится предупреждение); 1 - объединение\n"
      "остановлено проверкой или вопросом без ответа, или файл не открылся; 2 - ошибка\n"
      "во время работы (изменения этого объединения отменены); 64 - ошибка в параметрах.\n"
      "С --check: 0 - ошибок нет (предупреждения возможны); 1 - найдены ошибки; 2 - файл\n"
      "не удалось прочитать; 64 - ошибка в параметрах.\n"
      "С --restore: 0 - база данных восстановлена; 1 - резервная копия не принята или база\n"
      "данных не открылась, ничего не изменилось; 2 - восстановление не удалось, база данных\n"
      "прежняя; 64 - ошибка в параметрах.\n"
      "С --list-backups: 0 - копии показаны (или их нет); 1 - файл базы данных не открылся;\n"
      "64 - ошибка в параметрах.\n";

// The parser's own complaints, in the words of this command's other usage errors.
class ParserMessages : public QTranslator
{
public:
    // No translation file is loaded, so the base class would report this translator as empty. It
    // makes its texts in code and has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        // While installed, this translator is asked about every text that the process translates.
        // A null string means "not mine", and Qt goes on to the next translator or to the source
        // text.
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return QString();
        // The comparison is with Qt's own English source text, character for character. The %1
        // stays in the translation because the parser fills it in afterwards: "--pack" as the last
        // argument gives "у параметра --pack нет значения".
        if (qstrcmp(sourceText, "Missing value after '%1'.") == 0)
            return QStringLiteral("у параметра %1 нет значения");
        if (qstrcmp(sourceText, "Unexpected value after '%1'.") == 0)
            return QStringLiteral("параметр %1 не принимает значения");
        // Parser texts not matched above stay as Qt words them.
        return QString();
    }
};

// Reads a decimal number and checks it against an inclusive range. With 0 and 12, "12" is
// returned, while "13", "-1", "1.5" and an empty value throw. With the limits of qlonglong the
// range test refuses nothing, and only text that is no 64-bit number fails.
qlonglong wholeNumber(const QString& option, const QString& value, qlonglong min, qlonglong max)
{
    bool ok = false;
    // A failed conversion gives 0, which lies inside a range such as 0..12. The ok flag is
    // therefore tested as well, or "abc" would pass as 0.
    const qlonglong number = value.toLongLong(&ok);
    // Both texts go into one arg call, so a "%1" or "%2" inside the typed value is not replaced in
    // turn.
    if (!ok || number < min || number > max)
        throw UsageFailure{QStringLiteral("недопустимое значение %1: «%2»").arg(option, value)};
    return number;
}

// Puts back the dashes that the parser strips from names: "h" becomes "-h" and "pack" becomes
// "--pack". A long name typed with one dash is split by the parser into letters, so an unknown
// "-pack" is reported as "-p".
QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

} // namespace

QString CommandOptions::usage()
{
    return QString::fromUtf8(Usage);
}

// Expects the program's name as the first argument, since the parser skips it. Most valued options
// are assigned only when given, so the defaults are the values the fields already hold, and a
// second call on the same object would keep values from the first. After a throw the fields are
// only partly filled.
void CommandOptions::read(const QStringList& arguments)
{
    const QString path = QStringLiteral("ПУТЬ");
    // A value name, the third argument, is what makes the parser demand a value. The options
    // declared without one are plain switches.
    const QCommandLineOption dbOption(QStringLiteral("db"), QString(), path);
    const QCommandLineOption packOption(QStringLiteral("pack"), QString(), path);
    const QCommandLineOption organizationOption(QStringLiteral("organization"), QString(),
                                                QStringLiteral("ID"));
    const QCommandLineOption packageOption(QStringLiteral("package"), QString(),
                                           QStringLiteral("ID"));
    const QCommandLineOption keepOption(QStringLiteral("keep-months"), QString(),
                                        QStringLiteral("N"));
    const QCommandLineOption experienceOption(QStringLiteral("experience"), QString(),
                                              QStringLiteral("MODE"));
    const QCommandLineOption confirmOption(QStringLiteral("confirm-name"), QString(),
                                           QStringLiteral("ОТВЕТ"));
    const QCommandLineOption yesOption(QStringLiteral("yes"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption reportOption(QStringLiteral("report"), QString(),
                                          QStringLiteral("ФАЙЛ"));
    const QCommandLineOption restoreOption(QStringLiteral("restore"), QString(),
                                           QStringLiteral("КОПИЯ"));
    const QCommandLineOption listBackupsOption(QStringLiteral("list-backups"));
    const QCommandLineOption checkOption(QStringLiteral("check"));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));

    // An option has to be in this list to be recognised; one left out would be refused as unknown.
    // The list is const and outlives the loop below, which remembers options by their address in
    // it.
    const QList<QCommandLineOption> options{
        dbOption,          packOption,       organizationOption, packageOption,
        keepOption,        experienceOption, confirmOption,      yesOption,
        dryRunOption,      jsonOption,       reportOption,       restoreOption,
        listBackupsOption, checkOption,      helpOption,         versionOption};
    QCommandLineParser parser;
    parser.addOptions(options);
    bool parsed;
    {
        // The parser composes its missing-value and unexpected-value messages during parse, so the
        // translator is needed only there. It is removed before it goes out of scope, leaving the
        // other translations of the process as they were.
        ParserMessages messages;
        QCoreApplication::installTranslator(&messages);
        // parse only reports failure through its result, whereas the parser's process would print
        // the message and end the program itself.
        parsed = parser.parse(arguments);
        QCoreApplication::removeTranslator(&messages);
    }

    // The flags first, so that a usage error is still reported the way they ask.
    json = parser.isSet(jsonOption);
    dryRun = parser.isSet(dryRunOption);
    yes = parser.isSet(yesOption);
    help = parser.isSet(helpOption);
    version = parser.isSet(versionOption);
    listBackups = parser.isSet(listBackupsOption);
    check = parser.isSet(checkOption);

    // Tested before the parse result because an unknown option also makes parse fail, and the
    // parser's text for that case is not among the translated ones.
    if (!parser.unknownOptionNames().isEmpty())
        throw UsageFailure{QStringLiteral("неизвестный параметр «%1»")
                               .arg(dashed(parser.unknownOptionNames().constFirst()))};
    if (!parsed)
        throw UsageFailure{parser.errorText()};
    // The parser keeps the last of two values and takes a switch twice as once: a command line
    // that names an option twice is refused instead of one of its values being dropped unseen.
    QList<const QCommandLineOption*> given;
    // optionNames has one entry for each occurrence, spelled as typed. Looking up the option
    // behind the name makes "-h --help" count as the same option twice.
    for (const QString& name : parser.optionNames()) {
        const auto option = std::find_if(
            options.cbegin(), options.cend(),
            [&name](const QCommandLineOption& known) { return known.names().contains(name); });
        if (option == options.cend())
            continue;
        // Addresses are compared, not names. The last name is the long one, so a repeated -h is
        // reported as "--help".
        if (given.contains(&*option))
            throw UsageFailure{QStringLiteral("параметр %1 указан более одного раза")
                                   .arg(dashed(option->names().constLast()))};
        given.append(&*option);
    }
    // Everything is passed through options, so a bare word is a mistake. An unquoted path with a
    // space ends up here: "--pack my file" stops at "file".
    if (!parser.positionalArguments().isEmpty())
        throw UsageFailure{QStringLiteral("неизвестный параметр «%1»")
                               .arg(parser.positionalArguments().constFirst())};

    // An empty path is refused here so that an empty db can later stand for "--db was not given".
    if (parser.isSet(dbOption)) {
        db = parser.value(dbOption);
        if (db.isEmpty())
            throw UsageFailure{QStringLiteral("пустой путь в параметре --db")};
    }
    // A missing --pack and an empty one both give an empty string. The checks below that require a
    // pack file treat them alike.
    pack = parser.value(packOption);
    if (parser.isSet(reportOption)) {
        report = parser.value(reportOption);
        // Trimming serves only the test; the path is kept as it was typed.
        if (Text::trimmed(report).isEmpty())
            throw UsageFailure{QStringLiteral("пустой путь в параметре --report")};
    }
    // Any 64-bit number is accepted, negative ones included. Whether such an organisation exists
    // is not decided here.
    if (parser.isSet(organizationOption))
        organization = wholeNumber(QStringLiteral("--organization"),
                                   parser.value(organizationOption), LLONG_MIN, LLONG_MAX);
    if (parser.isSet(packageOption))
        package = wholeNumber(QStringLiteral("--package"), parser.value(packageOption), LLONG_MIN,
                              LLONG_MAX);
    // Zero is a valid number of months, so the number alone could not tell "--keep-months 0" from
    // no option at all.
    keepMonthsGiven = parser.isSet(keepOption);
    if (keepMonthsGiven)
        keepMonths = int(
            wholeNumber(QStringLiteral("--keep-months"), parser.value(keepOption), 0, 12));
    if (parser.isSet(experienceOption)) {
        const QString mode = parser.value(experienceOption);
        // The match is exact and case-sensitive: "Add" or an empty value is refused.
        if (mode == u"add")
            experienceMode = ExperienceMode::Add;
        else if (mode == u"replace")
            experienceMode = ExperienceMode::Replace;
        else
            throw UsageFailure{
                QStringLiteral("--experience принимает add или replace, а не «%1»").arg(mode)};
    }
    if (parser.isSet(confirmOption)) {
        const QString reply = parser.value(confirmOption);
        if (reply == u"yes")
            confirmName = TerminalDialogs::Reply::Yes;
        else if (reply == u"no")
            confirmName = TerminalDialogs::Reply::No;
        else if (reply == u"ask")
            confirmName = TerminalDialogs::Reply::Ask;
        else
            throw UsageFailure{
                QStringLiteral("--confirm-name принимает yes, no или ask, а не «%1»").arg(reply)};
    }
    if (parser.isSet(restoreOption)) {
        // From here on a non-empty restore means that a restore was asked for, which is why a
        // blank value must not get through.
        restore = parser.value(restoreOption);
        if (Text::trimmed(restore).isEmpty())
            throw UsageFailure{QStringLiteral("пустой путь в параметре --restore")};
    }
    // A check reads the pack file, and the database when one is named, and writes nothing.
    if (check) {
        // The options listed here steer a merge or start another kind of work. --keep-months,
        // --json and --report are left out because a check accepts them.
        for (const QCommandLineOption* other :
             {&experienceOption, &confirmOption, &yesOption, &dryRunOption, &restoreOption,
              &listBackupsOption}) {
            if (parser.isSet(*other))
                throw UsageFailure{QStringLiteral("--check не сочетается с --%1")
                                       .arg(other->names().constFirst())};
        }
        // Both numbers pick something inside a database, so they need one named on the command
        // line.
        for (const QCommandLineOption* choice : {&organizationOption, &packageOption}) {
            if (parser.isSet(*choice) && db.isEmpty())
                throw UsageFailure{QStringLiteral("--%1 с --check требует --db")
                                       .arg(choice->names().constFirst())};
        }
        if (pack.isEmpty())
            throw UsageFailure{QStringLiteral("не указан файл пачки (--pack)")};
        return;
    }
    // A restore and a list of backups work on the database alone.
    if (!restore.isEmpty() || listBackups) {
        // With both options given this names --list-backups, but the next test then throws. Past
        // it, the text names the one that was asked for.
        const QString what = listBackups ? QStringLiteral("--list-backups")
                                         : QStringLiteral("--restore");
        if (listBackups && !restore.isEmpty())
            throw UsageFailure{QStringLiteral("--list-backups не сочетается с --restore")};
        // --json is missing from the list on purpose, as both kinds of work accept it. An example
        // of a refusal: "--restore A --pack B" gives "--restore не сочетается с --pack".
        for (const QCommandLineOption* merging :
             {&packOption, &organizationOption, &packageOption, &keepOption, &experienceOption,
              &confirmOption, &yesOption, &dryRunOption, &reportOption}) {
            // --yes answers a restore's question about a backup of another database.
            if (merging == &yesOption && !restore.isEmpty())
                continue;
            if (parser.isSet(*merging))
                throw UsageFailure{QStringLiteral("%1 не сочетается с --%2")
                                       .arg(what, merging->names().constFirst())};
        }
        // The database must be named explicitly here, while a merge may go on without --db.
        if (db.isEmpty())
            throw UsageFailure{QStringLiteral("%1 требует --db").arg(what)};
        // Returns before the final test, which would demand the pack file that was just refused.
        return;
    }
    // Only a merge, or a plain --help or --version, gets this far. An empty db is let through,
    // since a merge can take the database from the outside program's settings.
    if (!help && !version && pack.isEmpty())
        throw UsageFailure{QStringLiteral("не указан файл пачки (--pack)")};
}
