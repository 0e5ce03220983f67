#pragma once

#include <QString>

namespace sc {

// One line per operation start and outcome, to stderr and to the log file. Callable from
// any thread. Never give it a secret.
namespace Log {

// Opens (creating its folder) the log file; until then lines go to stderr only. Returns
// false, with the reason in error, when the file cannot be opened.
bool open(const QString &path, QString *error = nullptr);
void close();
void write(const QString &line);

} // namespace Log

} // namespace sc
