#pragma once

#include <QString>

namespace sc {

struct Settings;

// Where a client tool connects and as whom: the configured server, or a throwaway one reached
// by its socket.
struct ClientTarget {
    QString socket; // when set, used instead of host and port
    QString host;   // empty: the tools' own default
    int port = 0;   // 0: not set
    QString user;
    QString password;
    // Seconds a tool may go without progress (output, or input taken) while the server does
    // not answer either, before it is stopped; 0: no bound.
    int readTimeout = 0;

    // The account of the settings at the tools' socket and port, bounded by
    // database/read_timeout.
    static ClientTarget of(const Settings &settings);
};

} // namespace sc
