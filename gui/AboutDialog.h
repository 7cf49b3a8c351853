#pragma once

#include <QDialog>

// "О программе": the program's name, version and purpose, its licence (MIT), and the notices of
// the libraries it uses. On Windows those are THIRD-PARTY-NOTICES.txt beside the program, which
// the build makes; elsewhere the system's own libraries are used, whose packages carry theirs.
class AboutDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    // The notices shown: the file beside the program, where there is one.
    static QString noticesText();
};
