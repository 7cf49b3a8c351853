/*
 * Builds the CSV in memory through one CsvWriter; the columns of a finding are written here one by
 * one, so their order must stay that of FindingsTable's Column enum, from which the titles are
 * looped.
 */
#include "report/PackCheckCsv.h"

#include "report/CsvWriter.h"
#include "report/FindingsTable.h"

namespace PackCheckCsv {

QByteArray bytes(const PackCheck& check)
{
    CsvWriter csv(qsizetype(check.findings.size()) * 160 + 1024);
    csv.byteOrderMark().field("Проверка файла пачки").endLine();
    for (const auto& [label, value] : check.headerLines())
        csv.field(label).field(value).endLine();
    csv.field(check.countsText()).endLine();
    csv.endLine();
    for (int c = 0; c < FindingsTable::ColumnCount; ++c)
        csv.field(FindingsTable::title(FindingsTable::Column(c)));
    csv.endLine();
    for (int f = 0; f < check.findings.size(); ++f) {
        csv.field(FindingsTable::text(check.findings[f], FindingsTable::SeverityColumn));
        // A finding without a line number still gets an empty field, so that the fields after it
        // stay under their titles.
        if (check.findings[f].line > 0)
            csv.number(check.findings[f].line);
        else
            csv.field(QString());
        // A number of digits alone stays a text in a spreadsheet.
        csv.text(check.findings[f].insuranceNumber)
            .field(check.findings[f].name)
            .field(check.findings[f].text);
        csv.endLine();
    }
    return csv.take();
}

} // namespace PackCheckCsv
