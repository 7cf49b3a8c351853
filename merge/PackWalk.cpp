#include "merge/PackWalk.h"

#include "core/WorkLog.h"
#include "db/Database.h"
#include "merge/LineWriter.h"
#include "merge/MergeCounts.h"
#include "merge/PackFile.h"
#include "merge/PackFormat.h"
#include "merge/PackRowIds.h"
#include "merge/PersonMatcher.h"

namespace {
// How many lines pass between two progress reports.
constexpr int ProgressEvery = 256;
} // namespace

PackWalk::PackWalk(Database& database, PackFile& packFile, WorkLog& log, Dialogs& dialogs,
                   int monthsToKeep, ExperienceMode experienceMode, MergeCounts& counts)
    : m_db(database)
    , m_packFile(packFile)
    , m_log(log)
    , m_dialogs(dialogs)
    , m_monthsToKeep(monthsToKeep)
    , m_experienceMode(experienceMode)
    , m_counts(counts)
{ }

void PackWalk::run(const Progress& progress)
{
    PackRowIds rows(m_db.connection, m_db.packages.value(QStringLiteral("id")).toLongLong());
    LineWriter writer(m_db, rows, m_log, m_monthsToKeep, m_experienceMode);
    PersonMatcher matcher(m_db, writer, m_log, m_dialogs);
    matcher.setCounts(&m_counts);
    writer.setCounts(&m_counts);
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
            ++m_counts.persons;
            const PackFormat::Fields record(line);
            if (record.view(2) != PackFormat::OutgoingMark) {
                ++m_counts.skipped;
                m_log.addEmptyLine();
                m_log.addLine(QStringLiteral("Пропущена запись, не отмеченная как (И)сходящая"));
                break;
            }
            const PersonFields person = PersonFields::fromRecord(record);
            matcher.handleRecord(person);
            hasPerson = true;
            m_log.addLine(QStringLiteral("Загружаем данные о начислениях и взносах"));
            writer.setRecord(person);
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
    progress(total, total);
}
