#pragma once

#include "core/OwnedFd.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QString>
#include <atomic>
#include <functional>
#include <utility>
#include <vector>

namespace sc {

// Moves bytes between file descriptors on the calling thread, so that a chain of child
// processes (a file into age, age into rclone) runs at the pace of its slowest member: each
// flow reads from one descriptor and writes what it read to another, showing every piece to an
// observer on the way (a hash), and closes its end when its source ends, so the next reader
// sees the end too. A child's standard error is collected whole.
class PipeRelay {
public:
    PipeRelay() = default;
    ~PipeRelay();
    PipeRelay(const PipeRelay &) = delete;
    PipeRelay &operator=(const PipeRelay &) = delete;

    using Observer = std::function<void(QByteArrayView)>;
    // Returns the flow's number.
    int flow(OwnedFd from, OwnedFd to, Observer observe = {});
    void collect(OwnedFd from, QByteArray *into);

    struct Result {
        enum class Ending { Done, Stopped, TimedOut, Failed } ending = Ending::Done;
        // Failed: the flow whose read failed, with the reason. Otherwise the first flow whose
        // reader went away before taking everything, or -1.
        int flow = -1;
        QString reason;
    };
    // Until every flow has ended and every collected descriptor is at its end (its writers
    // gone), the deadline passes or stop is set. A broken flow ends the flows upstream of it
    // but not the collecting: a child's last words stay readable.
    Result run(const QDeadlineTimer &deadline, const std::atomic_bool &stop);

private:
    struct Flow {
        int from;
        int to;
        Observer observe;
        QByteArray pending;
        qsizetype written = 0;
        bool sourceEnded = false;
    };
    struct Collected {
        int from;
        QByteArray *into;
    };
    // Reads what the source has into the flow; false, with reason, when the read failed.
    bool fill(Flow &f, QString *reason);
    // Writes what the flow holds; false when its reader went away.
    bool drain(Flow &f);
    static void closeFd(int &fd);

    std::vector<Flow> flows_;
    std::vector<Collected> collected_;
};

} // namespace sc
