#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace sc {

// The console's own files and folders (journal, locks, log, metrics), made so that another
// local user cannot redirect or widen them: folders the console creates are 0700, a file it
// creates gets its fixed mode whatever the umask, a file that already exists keeps its mode,
// and a final symbolic link is never followed (a path that is one, or that is not a regular
// file, is refused).
namespace StateFile {

// Creates folder and each missing parent with mode 0700; folders that exist are left as they
// are. False, with the reason in error, when it cannot.
bool makeFolder(const QString &folder, QString *error);

// Why path cannot be a state file ("cannot use X: it is a symbolic link, ..."); empty when it
// is a regular file or does not exist.
QString problem(const QString &path);

// Opens path for appending (and reading back) without following a final symbolic link, creating it
// (and its folder, as makeFolder) with mode when it does not exist. The descriptor, or -1 with the
// reason in error.
int openForAppend(const QString &path, mode_t mode, QString *error);

// Opens the regular file at path for reading without following a final symbolic link: the
// descriptor, or -1 with the reason in error (empty when there is no file).
int openForReading(const QString &path, QString *error);

// Replaces path with data in one step: a temporary file of mode in the same folder, then a
// rename, so that a reader never sees half a file; a symbolic link at path is refused. False,
// with the reason in error, when it cannot.
bool replace(const QString &path, const QByteArray &data, mode_t mode, QString *error);

// Sets the mode of the regular file at path, which the caller has just created, without
// following a symbolic link. False, with the reason in error, when it cannot.
bool setModeOfCreated(const QString &path, mode_t mode, QString *error);

} // namespace StateFile

} // namespace sc
