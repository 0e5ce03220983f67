#pragma once

#include "core/DatabaseFacts.h"
#include "core/Settings.h"

namespace sc {

// The facts of the database where names, from information_schema.
std::optional<DatabaseFacts> surveyDatabase(const Settings::Database &where, QString *error);

} // namespace sc
