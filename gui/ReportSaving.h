#pragma once

#include "session/ReportFile.h"

#include <QString>

#include <functional>
#include <optional>

class Dialogs;

// What the windows that save a report (the reconciliation, the check) share: the file proposed
// beside the pack file, the dialog that asks for it, and the saving under a waiting pointer with
// what to do told when it fails.
namespace ReportSaving {

// "<the pack file's name without its extension> - <kind>" beside the pack file; kind alone when
// the pack file has no name.
QString besidePack(const QString& packPath, const QString& kind);

// The file dialog that saves, captioned caption, proposing proposed, offering a workbook for
// Excel and separated values. Nothing when cancelled.
std::optional<QString> ask(Dialogs& dialogs, const QString& caption, const QString& proposed);

// Runs save (ReportFile::save) under a waiting pointer. A failure is told in the warning box
// captioned title: with anotherName ("Сохраните сверку под другим именем.") when the name itself
// is refused, else what to look at in the folder. A file written with what the workbook could not
// hold as it stands (a table over further sheets, texts cut and the separated values beside it)
// is told in the same box. Whether it was written.
bool save(Dialogs& dialogs, const QString& title, const std::function<ReportFile::Saved()>& save,
          const QString& anotherName);

} // namespace ReportSaving
