#include "db/StockOperations.h"

#include "core/Operation.h"
#include "core/Reporter.h"
#include "db/Command.h"
#include "db/Mod.h"
#include "db/RecordLoop.h"
#include "db/undo/UndoSections.h"
#include "db/undo/UndoWriter.h"

#include <array>
#include <optional>
#include <vector>

namespace sc {

namespace {

// Each column the reset sets, and the value it sets.
const QStringList kResetColumns = {QStringLiteral("storequantity"), QStringLiteral("startbalstore"),
                                   QStringLiteral("startbalpharm")};
const QStringList kCleanUpColumns = {QStringLiteral("storequantity"),
                                     QStringLiteral("stockquantity")};

// The rows the reset changes go into its undo record in the reset's own transaction: read
// with locks, recorded and fsynced, then changed by the same single statement, so no row can
// change between the read and the write. Without transactions (MyISAM) the read comes just
// before the statement.
void resetWithUndo(Mod &mod, const QString &update) {
    Connection &cn = mod.cnHospital;
    const bool transactional = cn.tables().isTransactional(QStringLiteral("products"));
    const TableShape shape = shapeOf(cn, QStringLiteral("products"));
    const UndoSection section = updatedSection(
        shape, kResetColumns, {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0")});
    UndoWriter undo(*mod.undo, recordFor(operationName(Operation::StockReset), cn, {section}),
                    !transactional);
    lockingReads(cn);
    if (transactional)
        cn.BeginTrans();
    Recordset rows;
    rows.Open(selectKept(section, 0, shape) + QStringLiteral("FOR UPDATE"), cn);
    stageRows(undo, rows);
    rows.Close();
    undo.beforeCommit();
    cn.Execute(update);
    if (transactional) {
        try {
            cn.CommitTrans();
        } catch (const DatabaseError &error) {
            undo.commitFailed(error.isClientError());
            throw;
        }
    }
    logRecord(operationName(Operation::StockReset), undo.finish());
}

// The clean-up's undo record: per barcode, in the batch's transaction and before its
// statements, the product rows (their quantities) and the sales rows (whole) it changes, read
// with locks.
struct CleanUpUndo {
    CleanUpUndo(Mod &mod, const QString &sameBarcode, bool transactional)
        : shapes{shapeOf(mod.cnHospital, QStringLiteral("products")),
                 shapeOf(mod.cnHospital, QStringLiteral("pharmacycash")),
                 shapeOf(mod.cnHospital, QStringLiteral("pharmacynhif"))},
          sections{updatedSection(shapes[0], kCleanUpColumns,
                                  {QStringLiteral("0"), QStringLiteral("0")}),
                   deletedSection(shapes[1]), deletedSection(shapes[2])},
          writer(*mod.undo, recordFor(operationName(Operation::CleanUp), mod.cnHospital, sections),
                 !transactional) {
        lockingReads(mod.cnHospital);
        for (int section = 0; section < int(sections.size()); ++section)
            reads.emplace_back(mod.cnHospital,
                               selectKept(sections[section], section, shapes[size_t(section)]) +
                                   QStringLiteral("WHERE %1 FOR UPDATE").arg(sameBarcode));
    }

    void stage(const QVariantList &barcode) {
        for (Command &read : reads) {
            Recordset rows;
            rows.Open(read, barcode);
            stageRows(writer, rows);
        }
    }

    std::array<TableShape, 3> shapes;
    QList<UndoSection> sections;
    UndoWriter writer;
    std::vector<Command> reads;
};

} // namespace

bool stockReset(Mod &mod, Reporter &reporter) {
    if (!mod.ConnectServer(reporter))
        return false;
    const QString update =
        QStringLiteral("UPDATE %1 set storequantity=0,startbalstore=0, startbalpharm=0")
            .arg(mod.cnHospital.table(QStringLiteral("products")));
    if (mod.undo)
        resetWithUndo(mod, update);
    else
        mod.cnHospital.Execute(update);
    mod.cnHospital.Close();
    reporter.message(QStringLiteral("Done"));
    return true;
}

bool cleanUpDiscontinued(Mod &mod, Reporter &reporter) {
    if (!mod.ConnectServer(reporter))
        return false;
    Connection &cn = mod.cnHospital;
    // The hospital system writes products in both cases; both are resolved before any
    // statement runs.
    const QString productsAsQueried = cn.table(QStringLiteral("PRODUCTS"));
    const QString products = cn.table(QStringLiteral("products"));
    const QString cashSales = cn.table(QStringLiteral("pharmacycash"));
    const QString insuranceSales = cn.table(QStringLiteral("pharmacynhif"));
    // A barcode is its exact characters: the column's collation would take 'case1' for 'CASE1'
    // and 'PAD ' for 'PAD', and so another product's rows. The value goes both ways as utf8mb4,
    // so the bytes compared are the same whatever the column's character set; the comparison
    // with the collation stays for the index.
    mod.rsShared.Open(QStringLiteral("SELECT DISTINCT BINARY CONVERT(BARCODE USING utf8mb4) AS "
                                     "BARCODE from %1 WHERE STATUS='D'")
                          .arg(productsAsQueried),
                      cn);
    const QString sameBarcode =
        QStringLiteral("barcode=? and BINARY CONVERT(barcode USING utf8mb4)=BINARY ?");
    const int n = mod.rsShared.RecordCount();
    if (n > 0) {
        Command zeroQuantities(
            cn, QStringLiteral("UPDATE %1 set storequantity='0', stockquantity='0' where %2")
                    .arg(products, sameBarcode));
        Command deleteCashSales(
            cn, QStringLiteral("delete from %1 where %2").arg(cashSales, sameBarcode));
        Command deleteInsuranceSales(
            cn, QStringLiteral("delete from %1 where %2").arg(insuranceSales, sameBarcode));
        const TableNames &tables = cn.tables();
        const bool transactional = tables.isTransactional(QStringLiteral("products")) &&
                                   tables.isTransactional(QStringLiteral("pharmacycash")) &&
                                   tables.isTransactional(QStringLiteral("pharmacynhif"));
        std::optional<CleanUpUndo> undo;
        if (mod.undo)
            undo.emplace(mod, sameBarcode, transactional);
        // The three statements of a barcode always go into the same transaction.
        WriteBatch batch(cn, transactional, mod.batchLimits, reporter,
                         QString::fromLatin1(kCleanUpTitle), n);
        if (undo)
            batch.setGuard(&undo->writer);
        forEachRecord(mod.rsShared, n, batch, [&](const Recordset &product) {
            const QString text =
                QString::fromUtf8(requiredValue(product, QStringLiteral("barcode")).toByteArray());
            const QVariantList barcode = {text, text};
            if (undo)
                undo->stage(barcode);
            zeroQuantities.Execute(barcode);
            deleteCashSales.Execute(barcode);
            deleteInsuranceSales.Execute(barcode);
        });
        if (undo)
            logRecord(operationName(Operation::CleanUp), undo->writer.finish());
    }
    mod.rsShared.Close();
    cn.Close();
    return true;
}

} // namespace sc
