// Stock reset of 100,000 products three ways, each from the same products:
//   ResetAlone       the reset's single UPDATE, without an undo record: the anchor
//   ResetWithRecord  the console's reset with its undo record (rows read with locks in the
//                    reset's transaction, written and fsynced, then the same UPDATE)
//   Undo             the undo of such a record: every product put back
// After each, the products must be what they should (a checksum); a benchmark whose rows
// differ reports an error instead of a time. Needs a running server: the settings file in
// SC_TEST_DB_CONFIG, or --config FILE. Works in a database of its own on that server, and in a
// temporary undo folder, and removes both at the end.

#include "core/Reporter.h"
#include "db/Mod.h"
#include "db/StockOperations.h"
#include "db/undo/UndoRun.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

constexpr int kProducts = 100000;

std::unique_ptr<sc::test::TestDatabase> database;
std::unique_ptr<QTemporaryDir> undoFolder;
std::string filled; // checksum of the products before a reset
std::string reset;  // and after it

struct SilentReporter : sc::Reporter {
    void setStatus(sc::StatusLine, const QString &) override {}
    void message(const QString &) override {}
    void notice(const QString &) override {}
    void progress(const QString &, int, int) override {}
};

std::string checksum() {
    return database->rows(QStringLiteral("CHECKSUM TABLE products")).at(0).at(1);
}

// Every product with its quantities and balances, as before a reset.
void fill() {
    database->exec(
        QStringLiteral("UPDATE products SET storequantity = productid % 500 + 0.5, "
                       "startbalstore = productid % 70, startbalpharm = productid % 90"));
}

void makeMod(std::optional<sc::Mod> &m, bool withRecord) {
    m.emplace(database->settings().database);
    if (withRecord)
        m->undo = sc::UndoPlace{undoFolder->path(), 0600, true, QStringLiteral("bench")};
}

void expect(benchmark::State &state, const std::string &wanted, const char *what) {
    if (checksum() != wanted)
        state.SkipWithError(what);
}

// One timed step an iteration, on the products as before a reset: the reset, or the undo of a
// reset made untimed before it.
void measure(benchmark::State &state, bool withRecord, bool undo) {
    for (auto _ : state) {
        state.PauseTiming();
        fill();
        std::optional<sc::Mod> m;
        makeMod(m, withRecord);
        SilentReporter reporter;
        if (undo)
            sc::stockReset(*m, reporter);
        state.ResumeTiming();
        if (undo)
            sc::undoRecord(*m, reporter, {});
        else
            sc::stockReset(*m, reporter);
        state.PauseTiming();
        expect(state, undo ? filled : reset,
               undo ? "the undo did not give the products back" : "the reset left other rows");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kProducts);
}

void ResetAlone(benchmark::State &state) { measure(state, false, false); }
void ResetWithRecord(benchmark::State &state) { measure(state, true, false); }
void Undo(benchmark::State &state) { measure(state, true, true); }

void repeated(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();
}
BENCHMARK(ResetAlone)->Apply(repeated);
BENCHMARK(ResetWithRecord)->Apply(repeated);
BENCHMARK(Undo)->Apply(repeated);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QString config = qEnvironmentVariable("SC_TEST_DB_CONFIG");
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "--config" && i + 1 < argc)
            config = QString::fromLocal8Bit(argv[++i]);
    benchmark::Initialize(&argc, argv);
    if (config.isEmpty()) {
        std::fputs("undo_bench: needs a server: SC_TEST_DB_CONFIG or --config FILE "
                   "(scripts/local-db start DIR writes DIR/server-console.conf)\n",
                   stderr);
        return 1;
    }
    try {
        database = std::make_unique<sc::test::TestDatabase>(config, QStringLiteral("sc_bench"));
        undoFolder = std::make_unique<QTemporaryDir>();
        database->exec(QStringLiteral("INSERT INTO products (barcode, productname, STATUS, "
                                      "stockquantity) SELECT CONCAT('B', seq), CONCAT('p', seq), "
                                      "'A', seq % 40 FROM seq_1_to_%1")
                           .arg(kProducts));
        fill();
        filled = checksum();
        database->exec(QStringLiteral("UPDATE products SET storequantity = 0, startbalstore = 0, "
                                      "startbalpharm = 0"));
        reset = checksum();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "undo_bench: %s\n", error.what());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    database.reset();
    return 0;
}
