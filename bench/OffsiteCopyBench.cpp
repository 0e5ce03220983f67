// The off-site copy of a 120 MB backup to a loopback SFTP remote, encrypted by age, checked on
// the remote and published under its name, against "rclone copyto" of the same plain file to
// the same remote (the anchor): the goal is at most 1.5 times the anchor's time.
#include "backup/offsite/OffsiteRemote.h"
#include "backup/offsite/OffsiteUpload.h"
#include "core/Settings.h"
#include "support/OffsiteServers.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kBackupBytes = 120'000'000;

// Members are set up in the order they are declared, so dir must stay above file, whose path is
// taken from dir; the constructor then writes the file and fills sha256 and settings from it.
struct Fixture {
    sc::test::OffsiteServers servers;
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("BACKUP131226347180400.sql"));
    QString sha256;
    sc::Settings settings;

    Fixture() {
        // A dump compresses; random bytes do not, so neither side gains from compression.
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // A 1 MiB block refilled with random words for each piece: 120,000,000 bytes make 114 full
        // blocks (119,537,664 bytes) and a last piece of 462,336 bytes cut by left().
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 written = 0; written < kBackupBytes; written += block.size()) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(block.data()),
                                                  block.size() / 4);
            const QByteArray piece =
                block.left(std::min<qint64>(block.size(), kBackupBytes - written));
            out.write(piece);
            hash.addData(piece);
        }
        // The hex SHA-256 of exactly the bytes written, handed to the upload with the file.
        sha256 = QString::fromLatin1(hash.result().toHex());
        settings.offsite.remote = servers.sftp(QStringLiteral("bench")).remote;
        settings.offsite.rcloneConfig = servers.rcloneConfig();
        settings.offsite.recipients = servers.recipients();
    }

    // Deletes the bench remote's disk folder, so each timed copy starts from an empty remote.
    void clearRemote() const {
        QDir(servers.sftp(QStringLiteral("bench")).disk).removeRecursively();
        servers.sftp(QStringLiteral("bench"));
    }
};

// Built on the first call and shared by both benchmarks; main calls it before
// RunSpecifiedBenchmarks, so writing the 120 MB file never falls into a benchmark's time.
Fixture &fixture() {
    static Fixture f;
    return f;
}

void BM_RclonePlainCopy(benchmark::State &state) {
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        f.clearRemote();
        state.ResumeTiming();
        QProcess rclone;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // rclone reads the same config file the off-site settings name, so both sides reach the
        // same remote.
        environment.insert(QStringLiteral("RCLONE_CONFIG"), f.settings.offsite.rcloneConfig);
        rclone.setProcessEnvironment(environment);
        rclone.start(QStringLiteral("rclone"),
                     {QStringLiteral("copyto"), f.file,
                      sc::OffsiteRemote::url(f.settings, QStringLiteral("plain.sql"))});
        // Waits at most 600 s; a timeout or a non-zero exit marks the benchmark as skipped.
        if (!rclone.waitForFinished(600000) || rclone.exitCode() != 0)
            state.SkipWithError("rclone copyto failed");
    }
    state.SetBytesProcessed(state.iterations() * kBackupBytes);
}

void BM_OffsiteCopyEncryptedChecked(benchmark::State &state) {
    Fixture &f = fixture();
    // Never set, so each upload runs to its end.
    const std::atomic_bool stop = false;
    for (auto _ : state) {
        state.PauseTiming();
        f.clearRemote();
        state.ResumeTiming();
        const sc::OffsiteUploadResult result = sc::uploadOffsite(
            f.settings, {f.file, f.sha256, QStringLiteral("BACKUP131226347180400.sql")}, {}, stop);
        if (!result.ok)
            state.SkipWithError(result.reason.toStdString().c_str());
    }
    state.SetBytesProcessed(state.iterations() * kBackupBytes);
}

// UseRealTime because the work runs in child processes and on the servers, not on this thread's
// processor time.
BENCHMARK(BM_RclonePlainCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OffsiteCopyEncryptedChecked)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // A non-empty problem from the servers ends the run with 1 before any benchmark starts.
    if (!fixture().servers.problem().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(fixture().servers.problem()));
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
