#include "merge/PackWalk.h"

#include "core/WorkLog.h"
#include "db/Database.h"
#include "db/Schema.h"
#include "pack/PackFile.h"
#include "pack/PackFormat.h"
#include "merge/LineWriter.h"
#include "merge/PackRowIds.h"
#include "merge/PersonMatcher.h"
#include "merge/WalkObserver.h"

namespace {
// How many lines pass between two progress reports.
constexpr int ProgressEvery = 256;
} // namespace

PackWalk::PackWalk(Database& database, PackFile& packFile, WorkLog& log, Dialogs& dialogs,
                   WalkObserver& observer, int monthsToKeep, ExperienceMode experienceMode)
    : m_db(database)
    , m_packFile(packFile)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_observer(observer)
    , m_monthsToKeep(monthsToKeep)
    , m_experienceMode(experienceMode)
{ }

void PackWalk::run(const Progress& progress)
{
    const qlonglong packageId = m_db.packages.value(Schema::Package::Id).toLongLong();
    // The amounts of the rows are read with their ids, in the same pass, when asked for.
    const std::unique_ptr<PackRowIds> rows = PackRowIds::read(m_db.connection, packageId,
                                                              m_observer.readsRowAmounts());
    LineWriter writer(m_db, *rows, m_log, m_observer, m_monthsToKeep, m_experienceMode);
    PersonMatcher matcher(m_db, writer, m_log, m_dialogs, m_observer);
    m_observer.walkStarted({*rows, m_db.persons, m_experienceMode});
    // Whether the month and experience lines that follow go to a person: not before the first
    // record, nor after a record that is not outgoing.
    bool hasPerson = false;
    int lineNumber = 2; // the checks have read the header and the payer line
    const qint64 total = m_packFile.size();
    int sinceReport = 0;
    progress(m_packFile.position(), total);
    while (!m_packFile.atEnd()) {
        if (++sinceReport == ProgressEvery) {
            sinceReport = 0;
            progress(m_packFile.position(), total);
        }
        const QString line = m_packFile.readLine();
        ++lineNumber;
        switch (PackFormat::kindOf(line)) {
        case PackFormat::LineKind::Person: {
            writer.finishRecord();
            hasPerson = false;
            const PackFormat::Fields record(line);
            const bool outgoing = PackFormat::isOutgoing(record);
            const PersonFields person = PersonFields::fromRecord(record);
            m_observer.recordRead(person, outgoing);
            if (!outgoing) {
                m_log.addEmptyLine();
                m_log.addLine(QStringLiteral("Пропущена запись, не отмеченная как (И)сходящая"));
                break;
            }
            const qlonglong id = matcher.handleRecord(person);
            hasPerson = true;
            m_log.addLine(QStringLiteral("Загружаем данные о начислениях и взносах"));
            writer.setRecord(person, id);
            writer.clearExperience();
            break;
        }
        case PackFormat::LineKind::Month:
            if (hasPerson)
                writer.applyAccrualLine(line, lineNumber);
            break;
        case PackFormat::LineKind::Experience:
            if (hasPerson)
                writer.applyExperienceLine(line);
            break;
        case PackFormat::LineKind::Other:
            break;
        }
    }
    writer.finishRecord();
    m_observer.walkEnded();
    progress(total, total);
}
