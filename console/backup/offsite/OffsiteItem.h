#pragma once

#include <QString>

namespace sc {

// One closed file for the remote: copied whole, encrypted as the settings say, checked after
// the upload, then published under remotePath with its record beside it (see OffsiteRecord).
struct OffsiteItem {
    QString localFile;   // absolute path
    QString plainSha256; // of the local file, 64 lowercase hex digits: a file that no longer
                         // matches it is not copied
    QString remotePath;  // below offsite/remote, '/'-separated, without the encryption suffix
};

} // namespace sc
