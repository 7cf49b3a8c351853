#pragma once

class QString;
class QWidget;

// Where the window's controls are, for the scripts that click them on a real display
// (scripts/lib.sh): a line "name left top width height" for each visible control that has an
// object name, in the window's own coordinates, and one "name.handle" for the handle of a
// slider. The program writes it only when PU3MERGE_CONTROL_PLACES names a file, so that the
// scripts follow the layout instead of copies of its numbers; a file that cannot be written is
// left unwritten, and the script that waits for it says so.
void writeControlPlaces(const QWidget& window, const QString& path);
