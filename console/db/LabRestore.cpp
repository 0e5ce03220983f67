#include "db/LabRestore.h"

#include "db/Command.h"
#include "db/Currency.h"
#include "db/Mod.h"
#include "db/RecordLoop.h"

#include <QDate>
#include <QDateTime>
#include <QHash>

namespace sc {

namespace {

const QString kNotSet = QStringLiteral("NOT SET");

// dateprovided as "yyyy-mm-dd"; a time part is dropped.
QString dateText(const QVariant &value) {
    if (value.isNull())
        throw DatabaseError(QStringLiteral("dateprovided is Null"));
    QDate date;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        date = value.toDate();
        break;
    case QMetaType::QDateTime:
        date = value.toDateTime().date();
        break;
    default:
        date = QDate::fromString(value.toString().left(10), Qt::ISODate);
    }
    if (!date.isValid())
        throw DatabaseError(
            QStringLiteral("dateprovided is not a date: \"%1\"").arg(value.toString()));
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

QVariant costValue(const Recordset &row) {
    const QVariant cost = requiredValue(row, QStringLiteral("cost"));
    const std::optional<Currency> currency = Currency::fromValue(cost);
    if (!currency)
        throw DatabaseError(QStringLiteral("cost is not a number: \"%1\"").arg(cost.toString()));
    // Bound as a number: the server writes it without grouping or trailing zeros, and no
    // locale can turn its decimal point into a comma.
    return currency->toDouble();
}

// Each doctor is looked up once per run; the first employee row with the id gives the name.
class Doctors {
public:
    explicit Doctors(Connection &connection)
        : lookUp_(
              connection,
              QStringLiteral("select firstname,lastname from employeerecords where employeeid=?")) {
    }

    QString name(const QString &doctorId) {
        const auto known = names_.constFind(doctorId);
        if (known != names_.constEnd())
            return *known;
        rsDoctor_.Open(lookUp_, {doctorId});
        QString name = kNotSet;
        if (rsDoctor_.RecordCount() != 0)
            name = namePart(doctorId, QStringLiteral("firstname")) + QLatin1Char(' ') +
                   namePart(doctorId, QStringLiteral("lastname"));
        rsDoctor_.Close();
        names_.insert(doctorId, name);
        return name;
    }

private:
    QString namePart(const QString &doctorId, const QString &column) const {
        const QVariant value = rsDoctor_.Fields(column).Value;
        if (value.isNull())
            throw DatabaseError(
                QStringLiteral("%1 of employee \"%2\" is Null").arg(column, doctorId));
        return value.toString();
    }

    Command lookUp_;
    Recordset rsDoctor_;
    QHash<QString, QString> names_;
};

// The values of the insert for one archive row, read in the order the columns are listed.
QVariantList appointment(const Recordset &row, Doctors &doctors) {
    const QVariant patientId = requiredValue(row, QStringLiteral("patientid"));
    const QVariant testCode = requiredValue(row, QStringLiteral("serviceid"));
    const QVariant testGroup = requiredValue(row, QStringLiteral("servicegroup"));
    const QVariant cost = costValue(row);
    const QString priority = QStringLiteral("Normal");
    const QString strDate = dateText(row.Fields(QStringLiteral("dateprovided")).Value);
    const QVariant strTime = requiredValue(row, QStringLiteral("strtime"));
    const QVariant ptype = requiredValue(row, QStringLiteral("ptype"));
    // An empty text, not a Null: a null QString would be bound as NULL.
    QString doctorId = QLatin1String("");
    QString doctorName = kNotSet;
    const QVariant docid = row.Fields(QStringLiteral("docid")).Value;
    if (!docid.isNull()) {
        doctorId = docid.toString();
        doctorName = doctors.name(doctorId);
    }
    return {patientId, testCode, testGroup, cost,       priority,
            strDate,   strTime,  doctorId,  doctorName, ptype};
}

} // namespace

bool restoreLabAppointments(Mod &mod, Reporter &reporter) {
    if (!mod.ConnectServer(reporter))
        return false;
    mod.rsShared.Open(QStringLiteral("SELECT * from labappointmentsarchive "), mod.cnHospital);
    const int n = mod.rsShared.RecordCount();
    if (n > 0) {
        Doctors doctors(mod.cnHospital);
        Command insert(
            mod.cnHospital,
            QStringLiteral("INSERT INTO LabAppointmentsarchive(PatientId,TestCode,"
                           "TestGroup,Cost,Priority,strDate,strTime,DoctorID,"
                           "DoctorName,Status,PTYPE) VALUES (?, ?, ?,?,?,?,?,?,?,'C',?) "));
        forEachRecord(mod.rsShared, n, reporter, QString::fromLatin1(kLabRestoreTitle),
                      [&](const Recordset &row) { insert.Execute(appointment(row, doctors)); });
    }
    mod.rsShared.Close();
    mod.cnHospital.Close();
    return true;
}

} // namespace sc
