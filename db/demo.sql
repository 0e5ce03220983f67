-- A small demo data set: discontinued products (one barcode twice, with sales in one or both
-- pharmacy tables), laboratory appointments with and without a known doctor, two employees
-- sharing an id, a name with a quote and costs with and without decimals.
INSERT INTO products (barcode, productname, STATUS, storequantity, stockquantity, startbalstore, startbalpharm) VALUES
    ('6001234500011', 'Paracetamol 500 mg tablets x100', 'A', 40, 120, 40, 120),
    ('6001234500028', 'Amoxicillin 250 mg capsules x21', 'A', 25, 60, 25, 60),
    ('6001234500035', 'Chloroquine syrup 100 ml', 'D', 4, 9, 4, 9),
    ('6001234500042', 'Sterile gauze 10 x 10 cm', 'A', 300, 80, 300, 80),
    ('6001234500059', 'Quinine 300 mg tablets x30', 'D', 0, 12, 0, 12),
    ('6001234500035', 'Chloroquine syrup 100 ml (old label)', 'D', 2, 0, 2, 0),
    ('6001234500066', 'ORS sachets x10', 'A', 150, 75, 150, 75);
INSERT INTO pharmacycash (barcode, quantity, amount, saledate) VALUES
    ('6001234500011', 2, 3000, '2026-12-01 09:12:00'),
    ('6001234500035', 1, 4500, '2026-12-02 11:40:00');
INSERT INTO pharmacynhif (barcode, quantity, amount, nhifnumber, saledate) VALUES
    ('6001234500059', 1, 7000, '10-443920-17', '2026-12-03 15:05:00');
INSERT INTO employeerecords (employeeid, firstname, lastname, department) VALUES
    ('D001', 'Amina', 'Mwakyusa', 'Laboratory'),
    ('D002', 'Joseph', 'Kimaro', 'Internal Medicine'),
    ('N014', 'Grace', 'Massawe', 'Nursing'),
    ('D003', 'Neema', 'O''Brien', 'Laboratory'),
    ('D002', 'Josephine', 'Kimaro', 'Paediatrics');
INSERT INTO labappointmentsarchive (patientid, serviceid, servicegroup, cost, dateprovided, strtime, ptype, docid) VALUES
    ('P-10021', 'LAB-FBC', 'Haematology', 15000, '2026-11-28', '08:30', 'OPD', 'D001'),
    ('P-10022', 'LAB-MRDT', 'Parasitology', 5000, '2026-11-28', '09:05', 'OPD', 'D002'),
    ('P-10035', 'LAB-LFT', 'Chemistry', 25000.5, '2026-11-29', '10:45', 'IPD', NULL),
    ('P-10041', 'LAB-UA', 'Urinalysis', 3000, '2026-11-30', '14:20', 'OPD', 'D099'),
    ('P-10047', 'LAB-GLU', 'Chemistry', 12.5, '2026-12-01', '11:10', 'OPD', 'D003'),
    ('P-10052', 'LAB-ESR', 'Haematology', 1500, '2026-12-02', '15:45', 'IPD', 'D002');
