#include "db/LabRestore.h"

#include "core/Operation.h"
#include "db/Command.h"
#include "db/Currency.h"
#include "db/Mod.h"
#include "db/RecordLoop.h"
#include "db/WriteBatch.h"
#include "db/undo/UndoSections.h"
#include "db/undo/UndoWriter.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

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

// A column of the archive, found once per run: a walk over many rows looks up no names.
class Column {
public:
    Column(const Recordset &records, const QString &name)
        : name_(name), ordinal_(records.ordinal(name)) {}

    QVariant value(const Recordset &row) const { return row.Fields(ordinal_).Value; }
    // The value of a column that must not be Null.
    QVariant required(const Recordset &row) const {
        QVariant value = this->value(row);
        if (value.isNull())
            throw DatabaseError(QStringLiteral("%1 is Null").arg(name_));
        return value;
    }

private:
    QString name_;
    int ordinal_;
};

// The archive's columns that the restore reads.
struct ArchiveColumns {
    explicit ArchiveColumns(const Recordset &records)
        : patientId(records, QStringLiteral("patientid")),
          serviceId(records, QStringLiteral("serviceid")),
          serviceGroup(records, QStringLiteral("servicegroup")),
          cost(records, QStringLiteral("cost")),
          dateProvided(records, QStringLiteral("dateprovided")),
          strTime(records, QStringLiteral("strtime")), ptype(records, QStringLiteral("ptype")),
          docId(records, QStringLiteral("docid")) {}

    Column patientId, serviceId, serviceGroup, cost, dateProvided, strTime, ptype, docId;
};

QVariant costValue(const Recordset &row, const Column &column) {
    const QVariant cost = column.required(row);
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
    Doctors(Connection &connection, const QString &employees)
        : lookUp_(connection, QStringLiteral("select firstname,lastname from %1 where employeeid=?")
                                  .arg(employees)) {}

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
QVariantList appointment(const Recordset &row, const ArchiveColumns &columns, Doctors &doctors) {
    const QVariant patientId = columns.patientId.required(row);
    const QVariant testCode = columns.serviceId.required(row);
    const QVariant testGroup = columns.serviceGroup.required(row);
    const QVariant cost = costValue(row, columns.cost);
    const QString priority = QStringLiteral("Normal");
    const QString strDate = dateText(columns.dateProvided.value(row));
    const QVariant strTime = columns.strTime.required(row);
    const QVariant ptype = columns.ptype.required(row);
    // An empty text, not a Null: a null QString would be bound as NULL.
    QString doctorId = QLatin1String("");
    QString doctorName = kNotSet;
    const QVariant docid = columns.docId.value(row);
    if (!docid.isNull()) {
        doctorId = docid.toString();
        doctorName = doctors.name(doctorId);
    }
    return {patientId, testCode, testGroup, cost,       priority,
            strDate,   strTime,  doctorId,  doctorName, ptype};
}

// Rows per INSERT where the target keeps transactions: a statement's round trip and its
// parsing are shared by many rows.
constexpr int kRowsPerInsert = 100;
constexpr int kValuesPerRow = 10;

QString insertText(const QString &target, int rows) {
    QStringList values(rows, QStringLiteral("(?, ?, ?,?,?,?,?,?,?,'C',?)"));
    return QStringLiteral("INSERT INTO %1(PatientId,TestCode,TestGroup,Cost,Priority,strDate,"
                          "strTime,DoctorID,DoctorName,Status,PTYPE) VALUES %2 ")
        .arg(target, values.join(QLatin1Char(',')));
}

const QStringList kInsertedColumns = {
    QStringLiteral("PatientId"), QStringLiteral("TestCode"), QStringLiteral("TestGroup"),
    QStringLiteral("Cost"),      QStringLiteral("Priority"), QStringLiteral("strDate"),
    QStringLiteral("strTime"),   QStringLiteral("DoctorID"), QStringLiteral("DoctorName"),
    QStringLiteral("Status"),    QStringLiteral("PTYPE")};
const QString kStatus = QStringLiteral("C");

// The restore's undo record: each row inserted, with the number the server gave it, staged in
// the batch's transaction right after its statement.
class InsertedUndo {
public:
    InsertedUndo(Mod &mod, const QString &target, bool transactional)
        : section_(insertedSection(shapeOf(mod.cnHospital, target), kInsertedColumns)),
          writer_(*mod.undo,
                  recordFor(operationName(Operation::LabRestore), mod.cnHospital, {section_}),
                  !transactional) {
        Recordset settings;
        settings.Open(QStringLiteral("SELECT @@auto_increment_increment AS step, "
                                     "@@innodb_autoinc_lock_mode AS mode"),
                      mod.cnHospital);
        step_ = settings.Fields(QStringLiteral("step")).Value.toLongLong();
        interleaved_ = settings.Fields(QStringLiteral("mode")).Value.toInt() == 2;
    }

    UndoWriter &writer() { return writer_; }
    // Whether a statement of many rows can be recorded: the numbers the server gives its rows
    // follow each other unless it interleaves them with other statements'.
    bool allowsManyRows() const { return !interleaved_ || !numbered(); }

    // The rows of one statement: kValuesPerRow values each; the first got the number first.
    void inserted(const QVariantList &values, int valuesPerRow, qlonglong first) {
        for (qsizetype row = 0; row * valuesPerRow < values.size(); ++row) {
            QVariantList kept;
            for (const QString &column : std::as_const(section_.columns))
                kept.append(keptValue(valueOf(column, values.mid(row * valuesPerRow, valuesPerRow),
                                              first + row * step_)));
            writer_.stage(0, kept);
        }
    }

private:
    bool numbered() const {
        return !section_.key.isEmpty() &&
               !kInsertedColumns.contains(section_.key.first(), Qt::CaseInsensitive);
    }

    // The value inserted into column: the number, Status, or a bound value (Status has none).
    static QVariant valueOf(const QString &column, const QVariantList &bound, qlonglong number) {
        const qsizetype at = kInsertedColumns.indexOf(
            QRegularExpression(QStringLiteral("^%1$").arg(QRegularExpression::escape(column)),
                               QRegularExpression::CaseInsensitiveOption));
        if (at < 0)
            return number;
        const qsizetype status = kInsertedColumns.indexOf(QStringLiteral("Status"));
        if (at == status)
            return kStatus;
        return bound.value(at > status ? at - 1 : at);
    }

    UndoSection section_;
    UndoWriter writer_;
    qlonglong step_ = 1;
    bool interleaved_ = false;
};

// Writes the appointments into the target table, kRowsPerInsert rows a statement where it
// keeps transactions, else a row a statement (each takes effect on its own there, so a
// failing statement must not hold earlier rows).
class Appointments {
public:
    Appointments(Connection &connection, const QString &target, bool manyRows, WriteBatch &batch,
                 InsertedUndo *undo)
        : connection_(connection), target_(target), manyRows_(manyRows), batch_(batch), undo_(undo),
          oneRow_(connection, insertText(target, 1)) {}

    // Collects the values of row; a statement's worth is written at once.
    void add(int row, const QVariantList &values) {
        if (collected_.isEmpty())
            firstRow_ = row;
        collected_.append(values);
        if (collected_.size() == kRowsPerInsert * kValuesPerRow)
            flush();
    }

    // Writes what has been collected. A row that fails stops the run at that row, with the
    // rows before it written.
    void flush() {
        const int rows = int(collected_.size()) / kValuesPerRow;
        if (rows == kRowsPerInsert && manyRows_) {
            if (!manyRowsInsert_)
                manyRowsInsert_.emplace(connection_, insertText(target_, kRowsPerInsert));
            try {
                manyRowsInsert_->Execute(collected_);
                if (undo_)
                    undo_->inserted(collected_, kValuesPerRow,
                                    manyRowsInsert_->result().lastInsertId().toLongLong());
                collected_.clear();
                batch_.written(rows);
                return;
            } catch (DatabaseError &error) {
                if (error.isClientError()) {
                    collected_.clear();
                    batch_.stop(error, firstRow_);
                    throw;
                }
                // The server has undone that statement alone; row by row finds the row.
            }
        }
        for (int i = 0; i < rows; ++i) {
            try {
                const QVariantList values = collected_.mid(i * kValuesPerRow, kValuesPerRow);
                oneRow_.Execute(values);
                if (undo_)
                    undo_->inserted(values, kValuesPerRow,
                                    oneRow_.result().lastInsertId().toLongLong());
            } catch (DatabaseError &error) {
                collected_.clear();
                batch_.stop(error, firstRow_ + i);
                throw;
            }
            batch_.written(1);
        }
        collected_.clear();
    }

private:
    Connection &connection_;
    const QString target_;
    const bool manyRows_;
    WriteBatch &batch_;
    InsertedUndo *undo_;
    Command oneRow_;
    std::optional<Command> manyRowsInsert_;
    QVariantList collected_;
    int firstRow_ = 0;
};

} // namespace

bool restoreLabAppointments(Mod &mod, Reporter &reporter) {
    if (!mod.ConnectServer(reporter))
        return false;
    Connection &cn = mod.cnHospital;
    // Where table names ignore case, the archive and the target are the one table.
    const QString archive = cn.table(QStringLiteral("labappointmentsarchive"));
    const QString target = cn.table(QStringLiteral("LabAppointmentsarchive"));
    const QString employees = cn.table(QStringLiteral("employeerecords"));
    mod.rsShared.Open(QStringLiteral("SELECT * from %1 ").arg(archive), cn);
    const int n = mod.rsShared.RecordCount();
    if (n > 0) {
        const ArchiveColumns columns(mod.rsShared);
        Doctors doctors(cn, employees);
        const bool transactional =
            cn.tables().isTransactional(QStringLiteral("LabAppointmentsarchive"));
        std::optional<InsertedUndo> undo;
        if (mod.undo)
            undo.emplace(mod, QStringLiteral("LabAppointmentsarchive"), transactional);
        WriteBatch batch(cn, transactional, mod.batchLimits, reporter,
                         QString::fromLatin1(kLabRestoreTitle), n);
        if (undo)
            batch.setGuard(&undo->writer());
        Appointments appointments(cn, target, transactional && (!undo || undo->allowsManyRows()),
                                  batch, undo ? &*undo : nullptr);
        for (int row = 1; row <= n; ++row) {
            QVariantList values;
            try {
                values = appointment(mod.rsShared, columns, doctors);
            } catch (DatabaseError &error) {
                appointments.flush();
                batch.stop(error, row);
                throw;
            }
            appointments.add(row, values);
            mod.rsShared.MoveNext();
        }
        appointments.flush();
        batch.finish();
        if (undo)
            logRecord(operationName(Operation::LabRestore), undo->writer().finish());
    }
    mod.rsShared.Close();
    cn.Close();
    return true;
}

} // namespace sc
