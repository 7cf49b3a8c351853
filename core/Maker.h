#pragma once

#include <QString>

// The maker's credit line and the link beside it, shown at the bottom of the window. The link
// opens "О программе" (version, licence, notices): the project has no web page of its own.
namespace Maker {
inline const QString CreditLine = QStringLiteral("Разработчик: pu3merge");
inline const QString AboutCaption = QStringLiteral("О программе");
} // namespace Maker
