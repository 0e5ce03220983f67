-- The tables of the hospital database that the console touches. The rest of the schema
-- belongs to the hospital management system.

CREATE TABLE products (
    productid     INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
    barcode       VARCHAR(32)  NULL,
    productname   VARCHAR(120) NOT NULL,
    STATUS        CHAR(1)      NOT NULL DEFAULT 'A',
    storequantity DECIMAL(12, 2) NOT NULL DEFAULT 0,
    stockquantity DECIMAL(12, 2) NOT NULL DEFAULT 0,
    startbalstore DECIMAL(12, 2) NOT NULL DEFAULT 0,
    startbalpharm DECIMAL(12, 2) NOT NULL DEFAULT 0,
    KEY products_barcode (barcode)
) ENGINE = InnoDB;

CREATE TABLE pharmacycash (
    saleid    INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
    barcode   VARCHAR(32)  NOT NULL,
    quantity  DECIMAL(12, 2) NOT NULL,
    amount    DECIMAL(12, 2) NOT NULL,
    saledate  DATETIME     NOT NULL,
    KEY pharmacycash_barcode (barcode)
) ENGINE = InnoDB;

CREATE TABLE pharmacynhif (
    saleid     INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
    barcode    VARCHAR(32)  NOT NULL,
    quantity   DECIMAL(12, 2) NOT NULL,
    amount     DECIMAL(12, 2) NOT NULL,
    nhifnumber VARCHAR(20)  NOT NULL,
    saledate   DATETIME     NOT NULL,
    KEY pharmacynhif_barcode (barcode)
) ENGINE = InnoDB;

CREATE TABLE employeerecords (
    recordid   INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
    employeeid VARCHAR(20)  NOT NULL,
    firstname  VARCHAR(60)  NULL,
    lastname   VARCHAR(60)  NULL,
    department VARCHAR(60)  NULL,
    KEY employeerecords_employeeid (employeeid)
) ENGINE = InnoDB;

-- The archive of laboratory appointments (source of the restore).
CREATE TABLE labappointmentsarchive (
    appointmentid INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
    patientid     VARCHAR(20)  NULL,
    serviceid     VARCHAR(20)  NULL,
    servicegroup  VARCHAR(40)  NULL,
    cost          DECIMAL(12, 2) NULL,
    dateprovided  DATE         NULL,
    strtime       VARCHAR(8)   NULL,
    ptype         VARCHAR(10)  NULL,
    docid         VARCHAR(20)  NULL
) ENGINE = InnoDB;

-- The appointments table the restore writes into: a distinct table on a server whose table
-- names are case-sensitive (the default on Linux); where they ignore case, this name is the
-- archive above, and the restore writes into that. The hospital system keeps its values as text: the cost as
-- written ("1500", "12.5"), the date as "yyyy-mm-dd"; DoctorID is empty when no doctor is
-- known.
CREATE TABLE IF NOT EXISTS LabAppointmentsarchive (
    AppointmentId INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY,
    PatientId     VARCHAR(20)  NOT NULL,
    TestCode      VARCHAR(20)  NOT NULL,
    TestGroup     VARCHAR(40)  NOT NULL,
    Cost          VARCHAR(24)  NOT NULL,
    Priority      VARCHAR(10)  NOT NULL,
    strDate       VARCHAR(10)  NOT NULL,
    strTime       VARCHAR(8)   NOT NULL,
    DoctorID      VARCHAR(20)  NOT NULL,
    DoctorName    VARCHAR(125) NOT NULL,
    Status        CHAR(1)      NOT NULL,
    PTYPE         VARCHAR(10)  NOT NULL
) ENGINE = InnoDB;
