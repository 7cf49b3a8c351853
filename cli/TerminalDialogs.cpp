#include "cli/TerminalDialogs.h"

#include "core/Failure.h"
#include "core/Text.h"
#include "session/MergeSession.h"
#include "cli/Console.h"

TerminalDialogs::TerminalDialogs(const CommandStreams& streams)
    : m_streams(streams)
{ }

void TerminalDialogs::tell(const QString& text)
{
    if (beforeOutput)
        beforeOutput();
    m_streams.printError(text);
}

void TerminalDialogs::showInformation(const QString& text)
{
    tell(text);
}

void TerminalDialogs::showNotice(const QString& text)
{
    tell(text);
}

void TerminalDialogs::showFileNotOpened(const QString& text, const QString& reason)
{
    // The log may go elsewhere (a file, stderr with --json): the reason is told here too.
    tell(text + u'\n' + reason);
}

void TerminalDialogs::stopIfInterrupted() const
{
    if (interrupted && interrupted())
        throw Failure(MergeSession::interruptedText());
}

std::optional<Answer> TerminalDialogs::ask(const QString& text, Reply reply, const QString& noHint)
{
    if (beforeOutput)
        beforeOutput();
    if (reply == Reply::Ask && m_streams.inputIsTerminal) {
        for (;;) {
            // Ctrl+C pressed before the question is not taken for an answer to it.
            stopIfInterrupted();
            m_streams.printError(text + QStringLiteral("\n[д/н]: "));
            QString line;
            const Console::Read read = Console::readLine(m_streams.input, line, interrupted);
            if (read == Console::Read::Interrupted) {
                // The message goes on a line of its own, after the terminal's "^C".
                m_streams.printError(QString());
                throw Failure(MergeSession::interruptedText());
            }
            // The end of the input (Ctrl-D, or Ctrl+Z on a Windows console) is no answer, and
            // the input stays at its end: nobody is there to answer this question or the next.
            if (read == Console::Read::End)
                return std::nullopt;
            const QString word = line.trimmed().toLower();
            if (word == u"д" || word == u"да" || word == u"y" || word == u"yes")
                return Answer::Yes;
            if (word == u"н" || word == u"нет" || word == u"n" || word == u"no")
                return Answer::No;
        }
    }
    // Answered by the options: the question and its answer still go to stderr.
    const bool yes = reply == Reply::Yes;
    m_streams.printError(
        text + (yes ? QStringLiteral("\nОтвет: да") : QStringLiteral("\nОтвет: нет") + noHint));
    return yes ? Answer::Yes : Answer::No;
}

Answer TerminalDialogs::askWarning(const QString& text)
{
    const std::optional<Answer> answer = ask(text, monthsWarning,
                                             QStringLiteral(" (ответ «да» дает параметр --yes)"));
    if (!answer)
        m_streams.printError(QStringLiteral("Ответа нет: ввод закончился"));
    // Anything but Yes stops the merge, and the warning says why.
    return answer.value_or(Answer::None);
}

Answer TerminalDialogs::askConfirmation(const QString& text)
{
    // "No" creates a new person: a write that needs an answer as much as "yes" does. With
    // nobody to ask, the merge stops and undoes its writes instead of guessing.
    if (nameConfirmation == Reply::Ask && !m_streams.inputIsTerminal) {
        if (beforeOutput)
            beforeOutput();
        m_streams.printError(text);
        const QString why = QStringLiteral("Нужен ответ на вопрос о сотруднике, найденном по ФИО, "
                                           "а терминала нет: укажите --confirm-name yes или "
                                           "--confirm-name no");
        tell(why);
        throw StopRequest(why);
    }
    const std::optional<Answer> answer = ask(text, nameConfirmation, QString());
    if (!answer) {
        const QString why = QStringLiteral("Ввод закончился без ответа на вопрос о сотруднике, "
                                           "найденном по ФИО: ответьте «д» или «н» либо укажите "
                                           "--confirm-name yes или --confirm-name no");
        tell(why);
        throw StopRequest(why);
    }
    return *answer;
}

bool TerminalDialogs::chooseDatabaseFile(const QString& initialFolder, const QString& fileName,
                                         QString& chosen)
{
    // Without --db the file configured for the outside program is taken, as the dialog
    // proposes it.
    chosen = databasePath.isEmpty() ? initialFolder + fileName : databasePath;
    if (chosen.isEmpty()) {
        const QString why = QStringLiteral("Не указан файл базы данных (--db), и в настройках "
                                           "программы ВводДПУ он не найден");
        tell(why);
        throw StopRequest(why);
    }
    return true;
}

bool TerminalDialogs::choosePackFile(const QString&, QString& chosen)
{
    chosen = packPath;
    return true;
}

bool TerminalDialogs::openWithShell(const QString&)
{
    // The command opens no documents.
    return true;
}

void TerminalDialogs::showWarning(const QString& caption, const QString& text)
{
    Q_UNUSED(caption);
    tell(text);
}
