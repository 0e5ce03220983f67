/*
 * Takes the socket and port from the tools' settings and the account and read timeout from the
 * database's; host stays empty.
 */
#include "backup/tool/ClientTarget.h"

#include "core/Settings.h"

namespace sc {

ClientTarget ClientTarget::of(const Settings &settings) {
    return {settings.tools.socket,      {},
            settings.tools.port,        settings.database.user,
            settings.database.password, settings.database.readTimeout};
}

} // namespace sc
