#include "support/CommandRunner.h"

#include "cli/Command.h"
#include "cli/CommandStreams.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>

namespace {

const char* const AppData = "APPDATA";

// The settings folder and the working folder of a run inside the test's process, as the
// program would find them; the test's own come back when it ends.
class RunPlace
{
public:
    RunPlace(const QString& settingsFolder, const QString& workingFolder)
        : m_appDataWasSet(qEnvironmentVariableIsSet(AppData))
        , m_appData(qgetenv(AppData))
        , m_folder(QDir::currentPath())
    {
        qputenv(AppData, QDir::toNativeSeparators(settingsFolder).toLocal8Bit());
        if (!workingFolder.isEmpty())
            QDir::setCurrent(workingFolder);
    }
    ~RunPlace()
    {
        QDir::setCurrent(m_folder);
        if (m_appDataWasSet)
            qputenv(AppData, m_appData);
        else
            qunsetenv(AppData);
    }
    RunPlace(const RunPlace&) = delete;
    RunPlace& operator=(const RunPlace&) = delete;

private:
    bool m_appDataWasSet;
    QByteArray m_appData;
    QString m_folder;
};

// A file that stands for one of the command's standard streams.
class StreamFile
{
public:
    StreamFile(const QString& path, const char* mode)
        : m_path(path)
        , m_file(std::fopen(QFile::encodeName(path).constData(), mode))
    { }
    ~StreamFile() { close(); }
    StreamFile(const StreamFile&) = delete;
    StreamFile& operator=(const StreamFile&) = delete;

    std::FILE* get() const { return m_file; }
    // What the command wrote, once the file is closed.
    QString text()
    {
        close();
        QFile file(m_path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    void close()
    {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
    }

    QString m_path;
    std::FILE* m_file;
};

} // namespace

QJsonObject CommandRun::json() const
{
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

CommandRunner::CommandRunner(QString settingsFolder)
    : settingsFolder(std::move(settingsFolder))
{ }

CommandRun CommandRunner::run(const QStringList& arguments) const
{
    const QTemporaryDir folder;
    const QString inputPath = folder.filePath(QStringLiteral("input"));
    {
        QFile input(inputPath);
        if (!input.open(QIODevice::WriteOnly)
            || input.write(typed.value_or(QString()).toLocal8Bit()) < 0)
            return {};
    }
    StreamFile input(inputPath, "rb");
    StreamFile output(folder.filePath(QStringLiteral("output")), "wb");
    StreamFile error(folder.filePath(QStringLiteral("error")), "wb");
    if (!input.get() || !output.get() || !error.get())
        return {};

    CommandStreams streams(input.get(), output.get(), error.get());
    streams.inputIsTerminal = typed.has_value();
    CommandRun result;
    {
        const RunPlace place(settingsFolder, workingFolder);
        result.status = Command::run(QStringList{Command::name()} + arguments, streams);
    }
    result.out = output.text();
    result.err = error.text();
    return result;
}

CommandRun CommandRunner::runProgram(const QStringList& arguments) const
{
    QProcess process;
    setUp(process);
    process.start(programPath(), arguments);
    process.closeWriteChannel();
    return finish(process);
}

QString CommandRunner::programPath()
{
    const QString staged = qEnvironmentVariable("PU3MERGE_CLI");
    return staged.isEmpty() ? QStringLiteral(PU3MERGE_CLI) : staged;
}

void CommandRunner::setUp(QProcess& process) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(AppData), QDir::toNativeSeparators(settingsFolder));
    process.setProcessEnvironment(environment);
    if (!workingFolder.isEmpty())
        process.setWorkingDirectory(workingFolder);
}

CommandRun CommandRunner::finish(QProcess& process, int waitMs)
{
    CommandRun run;
    if (process.waitForFinished(waitMs)) {
        if (process.exitStatus() == QProcess::NormalExit)
            run.status = process.exitCode();
    } else if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}
