#include "db/StockOperations.h"

#include "core/Reporter.h"
#include "db/Command.h"
#include "db/Mod.h"
#include "db/RecordLoop.h"

namespace sc {

bool stockReset(Mod &mod, Reporter &reporter) {
    if (!mod.ConnectServer(reporter))
        return false;
    mod.cnHospital.Execute(
        QStringLiteral("UPDATE %1 set storequantity=0,startbalstore=0, startbalpharm=0")
            .arg(mod.cnHospital.table(QStringLiteral("products"))));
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
        // The three statements of a barcode always go into the same transaction.
        WriteBatch batch(cn,
                         tables.isTransactional(QStringLiteral("products")) &&
                             tables.isTransactional(QStringLiteral("pharmacycash")) &&
                             tables.isTransactional(QStringLiteral("pharmacynhif")),
                         mod.batchLimits, reporter, QString::fromLatin1(kCleanUpTitle), n);
        forEachRecord(mod.rsShared, n, batch, [&](const Recordset &product) {
            const QString text =
                QString::fromUtf8(requiredValue(product, QStringLiteral("barcode")).toByteArray());
            const QVariantList barcode = {text, text};
            zeroQuantities.Execute(barcode);
            deleteCashSales.Execute(barcode);
            deleteInsuranceSales.Execute(barcode);
        });
    }
    mod.rsShared.Close();
    cn.Close();
    return true;
}

} // namespace sc
