#include "monitor/MetricsFile.h"

#include "core/StateFile.h"

namespace sc {

bool writeMetricsFile(const QString &path, const QString &text, QString *error) {
    // The textfile collector runs as another user: the file is for reading by all.
    return StateFile::replace(path, text.toUtf8(), 0644, error);
}

} // namespace sc
