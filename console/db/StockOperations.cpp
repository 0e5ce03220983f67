#include "db/StockOperations.h"

#include "db/Command.h"
#include "db/Mod.h"
#include "db/RecordLoop.h"

namespace sc {

bool stockReset(Mod &mod, Reporter &reporter) {
    if (!mod.ConnectServer(reporter))
        return false;
    mod.cnHospital.Execute(
        QStringLiteral("UPDATE products set storequantity=0,startbalstore=0, startbalpharm=0"));
    mod.cnHospital.Close();
    reporter.message(QStringLiteral("Done"));
    return true;
}

bool cleanUpDiscontinued(Mod &mod, Reporter &reporter) {
    if (!mod.ConnectServer(reporter))
        return false;
    // The hospital system's own spelling of products; where table names are case-sensitive
    // the schema gives it a view of that name over products.
    mod.rsShared.Open(QStringLiteral("SELECT DISTINCT BARCODE from PRODUCTS WHERE STATUS='D'"),
                      mod.cnHospital);
    const int n = mod.rsShared.RecordCount();
    if (n > 0) {
        Command zeroQuantities(
            mod.cnHospital,
            QStringLiteral(
                "UPDATE products set storequantity='0', stockquantity='0' where barcode=?"));
        Command deleteCashSales(mod.cnHospital,
                                QStringLiteral("delete from pharmacycash where barcode=?"));
        Command deleteInsuranceSales(mod.cnHospital,
                                     QStringLiteral("delete from pharmacynhif where barcode=?"));
        forEachRecord(mod.rsShared, n, reporter, QString::fromLatin1(kCleanUpTitle),
                      [&](const Recordset &products) {
                          const QVariantList barcode = {
                              requiredValue(products, QStringLiteral("barcode")).toString()};
                          zeroQuantities.Execute(barcode);
                          deleteCashSales.Execute(barcode);
                          deleteInsuranceSales.Execute(barcode);
                      });
    }
    mod.rsShared.Close();
    mod.cnHospital.Close();
    return true;
}

} // namespace sc
