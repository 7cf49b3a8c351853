#include "db/Connection.h"

#include "core/Failure.h"
#include "core/Platform.h"
#include "core/Text.h"
#include "db/DbList.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <functional>
#include <sqlite3.h>

// The window keeps the database it has chosen to itself until it ends or another is chosen: it
// may be the other program too.
const QString DatabaseFailure::BusyMessage = QStringLiteral(
    "База данных занята другой программой: ВводДПУ или окном «Объединение пачек ПУ-3» (оно "
    "держит выбранную в нем базу данных до выхода или выбора другого файла). Закройте ВводДПУ "
    "или выйдите из окна кнопкой «Выход» и повторите действие");
const QString Connection::BackupBusyMessage = QStringLiteral(
    "Файл резервной копии занят другой программой. Закройте ее и повторите действие");

DatabaseFailure::DatabaseFailure(const QString& message, int code)
    : DatabaseFailure(message, message, QString(), code)
{ }

DatabaseFailure::DatabaseFailure(QString sentence, QString message, QString engineText, int code)
    : Failure(std::move(message))
    , m_sentence(std::move(sentence))
    , m_engineText(std::move(engineText))
    , m_code(code)
{ }

bool DatabaseFailure::statementRefused() const
{
    return m_code == SQLITE_ERROR;
}

Problem DatabaseFailure::problem() const
{
    switch (m_code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return {OpenProblem::Held, {}};
    case SQLITE_NOTADB:
        return {OpenProblem::NoDatabase, {}};
    case SQLITE_CORRUPT:
        return {OpenProblem::Damaged, {}};
    default:
        return {OpenProblem::Unreadable, {m_engineText.isEmpty() ? message() : m_engineText}};
    }
}

DatabaseFailure DatabaseFailure::ofEngine(int code, const QString& engineText)
{
    QString sentence;
    // A reader that may not write finds the journal of a writer that broke off: the file holds
    // half of that write until a writer rolls the journal back.
    if (code == SQLITE_READONLY_ROLLBACK) {
        sentence = QStringLiteral(
            "В файле базы данных осталась незаконченная запись: программа, которая писала в "
            "него, прервалась и оставила рядом с ним журнал (файл с окончанием «-journal»). "
            "Проверка файла пачки только читает базу данных и не может отменить эту запись: "
            "откройте базу данных в программе ВводДПУ или выберите ее в окне «Объединение пачек "
            "ПУ-3» кнопкой «...» (запись будет отменена по журналу) и повторите проверку");
        return DatabaseFailure(sentence,
                               sentence + QStringLiteral("\nСообщение SQLite: ") + engineText,
                               engineText, SQLITE_READONLY);
    }
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DatabaseFailure(BusyMessage, BusyMessage, engineText, code & 0xff);
    case SQLITE_READONLY:
        sentence = QStringLiteral("В файл базы данных нельзя записывать: он помечен «Только "
                                  "чтение», или нет разрешения на запись в него или в его папку. "
                                  "Разрешите запись и повторите действие");
        break;
    case SQLITE_FULL:
        sentence = QStringLiteral("На диске нет места для базы данных. Освободите место и "
                                  "повторите действие");
        break;
    case SQLITE_IOERR:
        sentence = QStringLiteral("Не удалось прочитать или записать файл базы данных: диск или "
                                  "сетевая папка недоступны или заполнены. Проверьте их и "
                                  "повторите действие");
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        sentence = QStringLiteral("Файл базы данных не удалось открыть: нет доступа к нему или к "
                                  "его папке");
        break;
    case SQLITE_CORRUPT:
        sentence = QStringLiteral("Файл базы данных поврежден. Восстановите его из резервной "
                                  "копии");
        break;
    case SQLITE_NOTADB:
        sentence = QStringLiteral("Файл не является базой данных");
        break;
    case SQLITE_NOMEM:
        sentence = QStringLiteral("Не хватает памяти. Закройте другие программы и повторите "
                                  "действие");
        break;
    case SQLITE_CONSTRAINT:
        sentence = QStringLiteral("База данных не приняла запись: она нарушает правила, заданные "
                                  "в базе данных программой ВводДПУ");
        break;
    default:
        // A missing table or column is the commonest: a database of another kind or version.
        sentence = engineText.startsWith(QLatin1String("no such "))
            ? QStringLiteral("В базе данных нет таблицы или поля, которые читает программа: это "
                             "не база данных программы ВводДПУ или база другой ее версии")
            : QStringLiteral("База данных не выполнила действие программы");
        break;
    }
    return DatabaseFailure(sentence, sentence + QStringLiteral("\nСообщение SQLite: ") + engineText,
                           engineText, code & 0xff);
}

bool DatabaseFailure::busy() const
{
    return m_code == SQLITE_BUSY || m_code == SQLITE_LOCKED;
}

bool DatabaseFailure::notADatabase() const
{
    // SQLITE_ERROR is what a query on a missing table or column gives.
    return m_code == SQLITE_NOTADB || m_code == SQLITE_CORRUPT || m_code == SQLITE_ERROR;
}

Statement::Statement(Connection& connection, const QString& sql)
    : m_connection(connection)
    , m_stmt(connection.prepared(sql))
{ }

Statement::~Statement()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

void Statement::bind(const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params[i];
        int rc;
        switch (v.typeId()) {
        case QMetaType::UnknownType:
        case QMetaType::Nullptr:
            rc = sqlite3_bind_null(m_stmt, i + 1);
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(m_stmt, i + 1, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = v.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, i + 1, bytes.constData(), int(bytes.size()),
                                   SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString text = v.toString();
            rc = sqlite3_bind_text16(m_stmt, i + 1, text.utf16(), int(text.size() * 2),
                                     SQLITE_TRANSIENT);
            break;
        }
        }
        if (rc != SQLITE_OK)
            m_connection.raiseEngineError();
    }
}

void Statement::bind(int index, qlonglong value)
{
    if (sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK)
        m_connection.raiseEngineError();
}

void Statement::bind(int index, double value)
{
    if (sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK)
        m_connection.raiseEngineError();
}

void Statement::bind(int index, QStringView text)
{
    // In the database's own encoding, so the engine need not convert it; an empty text is bound
    // as text, never as NULL, whatever view it comes in.
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_bind_text(m_stmt, index, utf8.isNull() ? "" : utf8.constData(), int(utf8.size()),
                          SQLITE_TRANSIENT)
        != SQLITE_OK)
        m_connection.raiseEngineError();
}

void Statement::run()
{
    while (step()) {
    }
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // A write outside a transaction has committed on its own: the file is as this
        // connection left it.
        if (!sqlite3_stmt_readonly(m_stmt) && sqlite3_get_autocommit(sqlite3_db_handle(m_stmt)))
            m_connection.noteFileState();
        return false;
    }
    m_connection.raiseEngineError();
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_stmt);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

QString Statement::declaredType(int column) const
{
    return QString::fromUtf8(sqlite3_column_decltype(m_stmt, column));
}

qlonglong Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QVariant Statement::value(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT: {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(m_stmt, column));
        return QVariant(QString::fromUtf16(text, sqlite3_column_bytes16(m_stmt, column) / 2));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}

Connection::~Connection()
{
    close();
}

void Connection::setFile(const QString& path)
{
    if (path == m_file)
        return;
    close();
    m_file = path;
}

namespace {
// The engine's memory statistics take a global lock around every allocation, and nothing here
// reads them. The setting is taken only before the engine's first use in the process.
void leaveOutMemoryStatistics()
{
    static const int noMemoryStatistics = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(noMemoryStatistics);
}
} // namespace

void Connection::connect()
{
    if (m_db)
        return;
    leaveOutMemoryStatistics();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(m_file.toUtf8().constData(), &db,
                                   // One thread uses the connection: no lock around each call.
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseFailure::ofEngine(rc, message);
    }
    m_db = db;
    sqlite3_busy_timeout(m_db, 0);
    try {
        // The last one is the tool's own: a transaction's pages stay in memory until its commit,
        // never spilled into the file before, so that a file that another program wrote
        // meanwhile is found before anything reaches it, and a rollback writes nothing into it.
        for (const char* setting : {"pragma cache_size = 10000", "pragma locking_mode = exclusive",
                                    "pragma synchronous = off", "pragma journal_mode = delete",
                                    "pragma foreign_keys = on", "pragma cache_spill = off"}) {
            Statement pragma(*this, QString::fromLatin1(setting));
            while (pragma.step()) {
            }
        }
    } catch (...) {
        close();
        throw;
    }
    // Setting the journal mode has read the file (and rolled back a journal that a crashed
    // writer left beside it): this is the file as the connection found it.
    noteFileState();
}

void Connection::connectReadOnly()
{
    if (m_db)
        return;
    leaveOutMemoryStatistics();
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(m_file.toUtf8().constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 0);
        // The last reader of a file in write-ahead-log mode would copy the log into the file as
        // it closes: the file and its log stay as the outside program left them.
        rc = sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // The schema read now: a file that cannot be read (no database, held, a journal left by a
    // crashed writer, which only a writer may roll back) is told as it is chosen.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "pragma schema_version", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db))
                                   : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw DatabaseFailure::ofEngine(code, message);
    }
    m_db = db;
    noteFileState();
}

bool Connection::inTransaction() const
{
    return m_db && !sqlite3_get_autocommit(m_db);
}

bool Connection::fileMoved() const
{
    int moved = 0;
    if (m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK)
        return false;
    return moved != 0;
}

QByteArray Connection::fileState() const
{
    QByteArray state = Platform::fileStamp(m_file);
    // The header as the disk holds it, not as the engine keeps it in memory, read through the
    // engine's own handle of the file.
    sqlite3_file* file = nullptr;
    if (m_db && sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK
        && file && file->pMethods) {
        char header[100] = {};
        sqlite3_int64 size = -1;
        const int read = file->pMethods->xRead(file, header, int(sizeof header), 0);
        if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
            size = -1;
        state.append(header, sizeof header);
        state.append(reinterpret_cast<const char*>(&size), sizeof size);
        state.append(char(read == SQLITE_OK || read == SQLITE_IOERR_SHORT_READ));
#ifdef _WIN32
        // Windows brings the times of a file held open up to date only when a handle of it
        // closes, and two files of one size may have one header: the content itself tells
        // there, read a megabyte at a time.
        QCryptographicHash content(QCryptographicHash::Md5);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (sqlite3_int64 offset = 0; offset < size; offset += block.size()) {
            const int length = int(qMin<sqlite3_int64>(block.size(), size - offset));
            if (file->pMethods->xRead(file, block.data(), length, offset) != SQLITE_OK) {
                state.append("unreadable");
                break;
            }
            content.addData(QByteArrayView(block.constData(), length));
        }
        state.append(content.result());
#endif
    }
    return state;
}

bool Connection::holdsSameAs(const QString& path) const
{
    QFile other(path);
    if (!other.open(QIODevice::ReadOnly))
        return false;
    // This connection's file: through the engine's handle while connected (another handle,
    // closed, would let go of the engine's locks), else by its name.
    sqlite3_file* file = nullptr;
    if (!m_db || sqlite3_file_control(m_db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK
        || !file || !file->pMethods)
        file = nullptr;
    QFile own(m_file);
    sqlite3_int64 size = -1;
    if (file) {
        if (file->pMethods->xFileSize(file, &size) != SQLITE_OK)
            return false;
    } else {
        if (!own.open(QIODevice::ReadOnly))
            return false;
        size = own.size();
    }
    if (size != other.size() || size < 100)
        return false;
    constexpr qint64 Block = 1 << 20;
    QByteArray mine(Block, Qt::Uninitialized);
    for (sqlite3_int64 offset = 0; offset < size; offset += Block) {
        const qint64 length = qMin<qint64>(Block, size - offset);
        const bool read = file
            ? file->pMethods->xRead(file, mine.data(), int(length), offset) == SQLITE_OK
            : own.read(mine.data(), length) == length;
        QByteArray theirs = other.read(length);
        if (!read || theirs.size() != length)
            return false;
        if (offset == 0) {
            // The change counter (at 24), the schema's cookie (40), and the change counter and
            // version of the engine that last wrote the file (92 to 99).
            for (const auto& [from, to] :
                 {std::pair{24, 28}, std::pair{40, 44}, std::pair{92, 100}})
                std::memcpy(theirs.data() + from, mine.constData() + from, size_t(to - from));
        }
        if (std::memcmp(mine.constData(), theirs.constData(), size_t(length)) != 0)
            return false;
    }
    return true;
}

bool Connection::changedByOthers() const
{
    return m_db && !m_notedState.isEmpty() && fileState() != m_notedState;
}

void Connection::noteFileState()
{
    m_notedState = m_db ? fileState() : QByteArray();
}

void Connection::close()
{
    m_notedState.clear();
    for (DbList* list : m_lists)
        list->close();
    m_recent.fill({});
    for (sqlite3_stmt* stmt : std::as_const(m_cache))
        sqlite3_finalize(stmt);
    m_cache.clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void Connection::execute(const QString& sql, const QVariantList& params)
{
    Statement statement(*this, sql);
    statement.bind(params);
    while (statement.step()) {
    }
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    Statement statement(*this, sql);
    statement.bind(params);
    return statement.step() && statement.columnCount() > 0 ? statement.value(0) : QVariant();
}

qlonglong Connection::lastInsertRowId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

namespace {

// Copies every page of from's main database into to's, as one write of the engine on to's side:
// SQLITE_OK, or the code of what failed, to's file then as it was. Copied a few megabytes at a
// time when interrupted is given, which is asked between them: true stops the copy, and the
// result is SQLITE_INTERRUPT. pages, when given, receives how many pages the source has.
int copyPages(sqlite3* to, sqlite3* from, const std::function<bool()>& interrupted = {},
              int* pages = nullptr)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup)
        return sqlite3_errcode(to);
    constexpr int PagesAStep = 1024;
    int stepped = SQLITE_OK;
    do {
        if (interrupted && interrupted()) {
            stepped = SQLITE_INTERRUPT;
            break;
        }
        stepped = sqlite3_backup_step(backup, interrupted ? PagesAStep : -1);
    } while (stepped == SQLITE_OK);
    if (pages)
        *pages = sqlite3_backup_pagecount(backup);
    // Finishing reports a failed read or write of the copy, but not a busy source, which only
    // the step tells.
    const int finished = sqlite3_backup_finish(backup);
    if (stepped == SQLITE_INTERRUPT)
        return stepped;
    return finished != SQLITE_OK ? finished : stepped == SQLITE_DONE ? SQLITE_OK : stepped;
}

// The engine's message of a failed copy: from the handle that failed, where it tells.
QString copyMessage(int rc, sqlite3* first, sqlite3* second)
{
    for (sqlite3* db : {first, second}) {
        if (db && sqlite3_errcode(db) == rc)
            return QString::fromUtf8(sqlite3_errmsg(db));
    }
    return QString::fromUtf8(sqlite3_errstr(rc));
}

// One number of a database's settings ("pragma page_count"); -1 when it cannot be read.
qlonglong pragmaNumber(sqlite3* db, const char* pragma)
{
    sqlite3_stmt* stmt = nullptr;
    qlonglong value = -1;
    if (sqlite3_prepare_v2(db, pragma, -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

// Whether the file at path begins as a database of pageSize-byte pages does and is pages
// such pages long, as a copy of one must be.
bool isWholeCopy(const QString& path, qlonglong pages, qlonglong pageSize)
{
    QFile file(path);
    if (pages < 0 || pageSize <= 0 || !file.open(QIODevice::ReadOnly))
        return false;
    if (pages == 0)
        return file.size() == 0;
    const QByteArray header = file.read(100);
    if (header.size() != 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return false;
    // The header's page size (1 standing for 65,536) and its count of pages.
    const auto byteAt = [&header](int i) { return quint32(quint8(header[i])); };
    const quint32 size = byteAt(16) << 8 | byteAt(17);
    const quint32 count = byteAt(28) << 24 | byteAt(29) << 16 | byteAt(30) << 8 | byteAt(31);
    return (size == 1 ? 65536 : size) == quint32(pageSize) && count == quint64(pages)
        && file.size() == pages * pageSize;
}

} // namespace

bool Connection::backupTo(const QString& path, const std::function<bool()>& interrupted)
{
    if (!m_db)
        raiseEngineError();
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(path.toUtf8().constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                             nullptr);
    // The copy is on the disk before anyone is told that it was made.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(target, "pragma synchronous = full", nullptr, nullptr, nullptr);
    int pages = 0;
    if (rc == SQLITE_OK)
        rc = copyPages(target, m_db, interrupted, &pages);
    const QString message = copyMessage(rc, target, nullptr);
    // What the system said of the copy's file, where it said anything: no room, no access.
    const QString systemReason = rc != SQLITE_OK && rc != SQLITE_INTERRUPT
        ? Platform::systemCodeText(sqlite3_system_errno(target))
        : QString();
    const qlonglong pageSize = rc == SQLITE_OK ? pragmaNumber(target, "pragma page_size") : 0;
    const qlonglong copied = rc == SQLITE_OK ? pragmaNumber(target, "pragma page_count") : -1;
    // An empty database (a file of no bytes) copies as one empty page.
    const bool counted = copied == pages || (pages == 0 && copied >= 0 && copied <= 1);
    sqlite3_close_v2(target);
    if (rc == SQLITE_INTERRUPT)
        return false;
    if (rc != SQLITE_OK && !systemReason.isEmpty())
        throw DatabaseFailure(systemReason, rc & 0xff);
    if (rc != SQLITE_OK)
        throw DatabaseFailure::ofEngine(rc, message);
    // What the engine wrote is read back as the disk holds it: every page of the database, in a
    // file that begins as a database does.
    if (!counted || !isWholeCopy(path, copied, pageSize))
        throw Failure(QStringLiteral("Копия базы данных %1 в файле %2 неполна").arg(m_file, path));
    return true;
}

namespace {
// Opens a database file for reading only, without making any file beside it (see
// Connection::connectForReading): the engine's code; on SQLITE_OK *db is open, else closed.
int openForReading(const QString& path, sqlite3** db)
{
    *db = nullptr;
    // The header tells a file in write-ahead-log mode (its read and write versions 2), which a
    // reader would give an index file and a log beside it.
    QByteArray header;
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            header = file.read(20);
    }
    const bool walMode = header.size() == 20 && (header[18] == 2 || header[19] == 2);
    if (walMode && QFileInfo(path + QStringLiteral("-wal")).size() > 0)
        return SQLITE_BUSY;
    QByteArray name = path.toUtf8();
    if (walMode) {
        name = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath())
                   .toString(QUrl::FullyEncoded)
                   .toUtf8()
            + "?immutable=1";
    }
    const int rc = sqlite3_open_v2(
        name.constData(), db,
        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | (walMode ? SQLITE_OPEN_URI : 0), nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_close_v2(*db);
        *db = nullptr;
    }
    return rc;
}
} // namespace

void Connection::connectForReading()
{
    if (m_db)
        return;
    sqlite3* db = nullptr;
    const int rc = openForReading(m_file, &db);
    if (rc != SQLITE_OK)
        throw DatabaseFailure::ofEngine(rc, QString::fromUtf8(sqlite3_errstr(rc)));
    m_db = db;
}

void Connection::restoreFrom(const QString& path)
{
    if (!m_db)
        raiseEngineError();
    sqlite3* source = nullptr;
    int rc = openForReading(path, &source);
    // The restored pages and the end of their journal are on the disk before the restore is
    // reported: a power cut after it must not take it back or leave a damaged file.
    sqlite3_exec(m_db, "pragma synchronous = full", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        rc = copyPages(m_db, source);
    QString message = copyMessage(rc, m_db, source);
    // The copy took the backup's header along, with its journal mode: the database keeps its own,
    // the rollback journal that the connection set when it opened it.
    if (rc == SQLITE_OK) {
        rc = sqlite3_exec(m_db, "pragma journal_mode = delete", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            message = QString::fromUtf8(sqlite3_errmsg(m_db));
    }
    sqlite3_exec(m_db, "pragma synchronous = off", nullptr, nullptr, nullptr);
    const bool sourceBusy = source && (sqlite3_errcode(source) & 0xff) == SQLITE_BUSY;
    sqlite3_close_v2(source);
    // The file now holds what this connection wrote, or what it held before.
    noteFileState();
    if (rc != SQLITE_OK) {
        const int code = rc & 0xff;
        const bool busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
        if (busy && sourceBusy)
            throw DatabaseFailure(BackupBusyMessage, code);
        throw DatabaseFailure::ofEngine(code, message);
    }
}

QString Connection::engineVersion()
{
    return QString::fromLatin1(sqlite3_libversion());
}

void Connection::raiseEngineError() const
{
    if (!m_db)
        throw Failure(QStringLiteral("Нет соединения с базой данных"));
    // In the user's words, with what to do; the engine's own follow.
    throw DatabaseFailure::ofEngine(sqlite3_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
}

sqlite3_stmt* Connection::prepared(const QString& sql)
{
    if (!m_db)
        raiseEngineError();
    for (const Recent& recent : m_recent) {
        if (recent.stmt && recent.sql.constData() == sql.constData()
            && recent.sql.size() == sql.size())
            return recent.stmt;
    }
    const auto remember = [this, &sql](sqlite3_stmt* stmt) {
        m_recent[m_nextRecent] = {sql, stmt};
        m_nextRecent = (m_nextRecent + 1) % m_recent.size();
        return stmt;
    };
    if (sqlite3_stmt* cached = m_cache.value(sql))
        return remember(cached);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                           &stmt, nullptr)
        != SQLITE_OK)
        raiseEngineError();
    m_cache.insert(sql, stmt);
    return remember(stmt);
}

void Connection::detach(DbList* list)
{
    m_lists.erase(std::remove(m_lists.begin(), m_lists.end(), list), m_lists.end());
}
