#pragma once

#include "backup/offsite/OffsiteRecord.h"

#include <QDeadlineTimer>
#include <QString>

namespace sc {

struct Settings;

// Downloads the object of record, from a worker thread, decrypts it with the private key in
// identity (when it is encrypted) as it arrives, and checks the plain file's size and SHA-256
// against the record. With a target, the file is written there (mode 0600, under a hidden
// name until it checked out, never over an existing file); without one, only checked. What
// went wrong; empty when it matches.
QString downloadOffsite(const Settings &settings, const OffsiteRecord &record,
                        const QString &identity, const QString &target,
                        const QDeadlineTimer &deadline);

} // namespace sc
