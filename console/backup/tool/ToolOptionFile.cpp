#include "backup/tool/ToolOptionFile.h"

#include "core/ProcessStart.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <unistd.h>

namespace sc {

namespace {

// A value between double quotes, as the tools' option-file reader takes it: '#' inside stays
// data, and backslash escapes keep quotes, backslashes and line breaks in a password intact.
QByteArray quoted(const QString &value) {
    QByteArray out = "\"";
    for (const char c : value.toUtf8()) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + '"';
}

QString baseFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

const QString kFolderPrefix = QStringLiteral("server-console-");
// The tools read an option file line by line into a buffer of 4096 bytes and cut what is
// longer: the rest of a long password would become a line of its own (and show up in their
// error messages). With some room to spare:
constexpr qsizetype kLongestLine = 4000;
// password="" around the password as written out.
constexpr qsizetype kPasswordFrame = 11;

} // namespace

std::unique_ptr<ToolOptionFile> ToolOptionFile::create(const Settings &settings, QString *error) {
    return create(ClientTarget::of(settings), error);
}

std::unique_ptr<ToolOptionFile> ToolOptionFile::create(const ClientTarget &target, QString *error) {
    std::unique_ptr<ToolOptionFile> file(new ToolOptionFile);
    const QString self = QString::number(::getpid());
    file->dir_.emplace(QStringLiteral("%1/%2%3-%4-XXXXXX")
                           .arg(baseFolder(), kFolderPrefix, self,
                                QString::fromLatin1(processStartTicks(::getpid()))));
    if (!file->dir_->isValid()) {
        *error = QStringLiteral("cannot create a private folder for the tool's options: %1")
                     .arg(file->dir_->errorString());
        return nullptr;
    }
    const QByteArray passwordLine = "password=" + quoted(target.password);
    // Neither message shows the password.
    if (target.password.contains(QChar(0))) {
        *error = QStringLiteral("the database password holds a NUL character, which the tools "
                                "cannot read");
        return nullptr;
    }
    if (passwordLine.size() > kLongestLine) {
        *error = QStringLiteral("the database password is too long for the tools: %1 bytes "
                                "written out, at most %2")
                     .arg(passwordLine.size() - kPasswordFrame)
                     .arg(kLongestLine - kPasswordFrame);
        return nullptr;
    }
    QByteArray text = "[client]\nuser=" + quoted(target.user) + '\n' + passwordLine + '\n';
    if (!target.socket.isEmpty())
        text += "socket=" + quoted(target.socket) + '\n';
    if (!target.host.isEmpty())
        text += "host=" + quoted(target.host) + '\n';
    if (target.port != 0)
        text += "port=" + QByteArray::number(target.port) + '\n';
    // Without a socket of their own the tools would go to their default socket and ignore
    // the port and a host named "localhost".
    if (target.socket.isEmpty() && (target.port != 0 || !target.host.isEmpty()))
        text += "protocol=tcp\n";
    file->path_ = file->dir_->filePath(QStringLiteral("client.cnf"));
    QFile out(file->path_);
    // Created with its final mode, so the password is never in a file others could open.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(text) != text.size() || !out.flush()) {
        *error = QStringLiteral("cannot write the tool's option file: %1").arg(out.errorString());
        return nullptr;
    }
    return file;
}

QString ToolOptionFile::argument() const { return QStringLiteral("--defaults-file=") + path_; }

void ToolOptionFile::removeAbandoned(QStringList *removed, QStringList *failed) {
    static const QRegularExpression name(
        QStringLiteral("^%1([0-9]+)-([0-9]+)-.{6}$").arg(kFolderPrefix));
    const QDir base(baseFolder());
    const auto folders = base.entryInfoList({kFolderPrefix + QLatin1Char('*')},
                                            QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QFileInfo &folder : folders) {
        const QRegularExpressionMatch m = name.match(folder.fileName());
        // Only this user's folders, and only those whose process has ended.
        if (!m.hasMatch() || folder.ownerId() != ::getuid() ||
            processStartTicks(m.captured(1).toLongLong()) == m.captured(2).toLatin1())
            continue;
        (QDir(folder.filePath()).removeRecursively() ? removed : failed)->append(folder.filePath());
    }
}

} // namespace sc
