#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace sc {

// One check, fetch or prune of the remote: work runs on a thread of its own (it waits for
// rclone), each line it says goes to the log under name, and finished() follows once, with
// the reason of a failure in failure().
class OffsiteTask : public QObject {
    Q_OBJECT
public:
    using Work = std::function<QString(QStringList *said)>;
    explicit OffsiteTask(QString name, QObject *parent = nullptr);

    void run(Work work);
    const QString &failure() const { return failure_; }

signals:
    void finished(bool ok);

private:
    void end(const QString &failure);

    const QString name_;
    QString failure_;
};

} // namespace sc
