/*
 * Opens the shared connection for an operation and resets the shared recordset. A failed first
 * connect is logged and reported to the user instead of thrown.
 */
#include "db/Mod.h"

#include "core/Log.h"
#include "core/Reporter.h"
#include "db/DatabaseError.h"

namespace sc {

bool Mod::ConnectServer(Reporter &reporter) {
    // A reopen happens outside the try, so its failure propagates as DatabaseError with no message
    // to the user.
    if (cnHospital.State() == adStateOpen) {
        cnHospital.Close();
        cnHospital.Open(server);
        rsShared = Recordset();
        return true;
    }
    try {
        cnHospital.Open(server);
        rsShared = Recordset();
        return true;
    } catch (const DatabaseError &error) {
        // A socket, when set, names the server; otherwise host:port does.
        Log::write(QStringLiteral("database: cannot connect to %1: %2")
                       .arg(server.socket.isEmpty()
                                ? QStringLiteral("%1:%2").arg(server.host).arg(server.port)
                                : server.socket,
                            error.text()));
        reporter.message(QStringLiteral("You are Not Connected To the Server"));
        return false;
    }
}

} // namespace sc
