#pragma once

#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace sc {

struct Settings;

// The account of the settings, and where the tools connect, in a private option file for the
// MariaDB/MySQL client tools: mode 0600 in a folder of mode 0700, removed with this object.
// Given to a tool as its first option, --defaults-file= makes this file the only one it
// reads, so no one's ~/.my.cnf changes the account, and the password never appears on a
// command line.
class ToolOptionFile {
public:
    // Nullptr, with the reason in error, when the file cannot be written.
    static std::unique_ptr<ToolOptionFile> create(const Settings &settings, QString *error);

    // "--defaults-file=" and the path.
    QString argument() const;

private:
    ToolOptionFile() = default;

    QTemporaryDir dir_;
    QString path_;
};

} // namespace sc
