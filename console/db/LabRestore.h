#pragma once

namespace sc {

class Mod;
class Reporter;

inline constexpr char kLabRestoreTitle[] = "Lab appointment restore";

// Copies every row of the archive labappointmentsarchive into LabAppointmentsarchive under
// that table's own column names, with the doctor's name from employeerecords, the priority
// "Normal" and the status "C". One INSERT per row, each taking effect on its own; nothing is
// shown at the end. Returns false when the server could not be reached; any other failure
// throws DatabaseError (at the row it stopped at) and leaves the connection open.
bool restoreLabAppointments(Mod &mod, Reporter &reporter);

} // namespace sc
