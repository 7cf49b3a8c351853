/*
 * Runs one workbook from start to close: it sets up the library's options and the two shared
 * formats, lets the callback add the sheets, then closes the file and turns the result into a
 * text.
 */
#include "merge/WorkbookSheet.h"

#include "core/Platform.h"

QString Workbook::libraryVersion()
{
    return QString::fromLatin1(lxw_version());
}

QString Workbook::write(const QString& folder, const char* fileName, const Sheets& sheets)
{
    QByteArray tmpdir = Platform::narrowPath(folder);
    if (tmpdir.isEmpty())
        return QStringLiteral("папка %1 недоступна").arg(folder);
    const QByteArray path = tmpdir + '/' + fileName;
    // Must live until after workbook_close, which still writes numbers; every return puts the
    // locale back.
    const CNumbers numbers;
    // One row in memory at a time: a workbook of tens of thousands of persons stays small.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        return QStringLiteral("не удалось начать книгу");
    lxw_format* bold = workbook_add_format(workbook);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,##0.00");
    sheets(workbook, bold, amount);
    // Closing assembles the file and frees the workbook with its formats, so none may be used
    // afterwards.
    const lxw_error closed = workbook_close(workbook);
    return closed == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(closed));
}
