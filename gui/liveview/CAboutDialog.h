#pragma once
// The About box: the program's name, logo, version, release date, contact e-mail and home page
// from version.txt. A row whose value is empty is hidden.
#include <QDialog>

struct sVersionRecord;
class QLabel;

class CAboutDialog : public QDialog
{
    Q_OBJECT

public:
    // Shows the program's own version information.
    explicit CAboutDialog(QWidget* parent);
    // Shows the given record (what the version information would hold).
    CAboutDialog(QWidget* parent, const sVersionRecord& version);

    QLabel* label(const char* objectName) const;

private:
    void build(const sVersionRecord& version);
};
