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
    mod.rsShared.Open(
        QStringLiteral("SELECT DISTINCT BARCODE from %1 WHERE STATUS='D'").arg(productsAsQueried),
        cn);
    const int n = mod.rsShared.RecordCount();
    if (n > 0) {
        Command zeroQuantities(
            cn, QStringLiteral("UPDATE %1 set storequantity='0', stockquantity='0' where barcode=?")
                    .arg(products));
        Command deleteCashSales(cn,
                                QStringLiteral("delete from %1 where barcode=?").arg(cashSales));
        Command deleteInsuranceSales(
            cn, QStringLiteral("delete from %1 where barcode=?").arg(insuranceSales));
        const TableNames &tables = cn.tables();
        // The three statements of a barcode always go into the same transaction.
        WriteBatch batch(cn,
                         tables.isTransactional(QStringLiteral("products")) &&
                             tables.isTransactional(QStringLiteral("pharmacycash")) &&
                             tables.isTransactional(QStringLiteral("pharmacynhif")),
                         mod.batchLimits, reporter, QString::fromLatin1(kCleanUpTitle), n);
        forEachRecord(mod.rsShared, n, batch, [&](const Recordset &product) {
            const QVariantList barcode = {
                requiredValue(product, QStringLiteral("barcode")).toString()};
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
