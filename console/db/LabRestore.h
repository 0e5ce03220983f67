#pragma once

namespace sc {

class Mod;
class Reporter;

inline constexpr char kLabRestoreTitle[] = "Lab appointment restore";

// Copies every row of the archive labappointmentsarchive into LabAppointmentsarchive under
// that table's own column names, with the doctor's name from employeerecords, the priority
// "Normal" and the status "C". The rows are committed in batches (Mod::batchLimits); the rows
// before a row that stops the run stay written. Nothing is shown at the end. Returns false when the
// server could not be reached; any other failure throws DatabaseError (at the row it stopped at)
// and leaves the connection open.
bool restoreLabAppointments(Mod &mod, Reporter &reporter);

} // namespace sc
