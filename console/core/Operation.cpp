/*
 * Maps each Operation to the name used on the command line and in the log, and maps names back.
 * Both functions scan the one kNames table, so the two directions match.
 */
#include "core/Operation.h"

#include <array>
#include <utility>

namespace sc {

namespace {
// An operation missing from this table gets an empty name, and no name maps to it.
constexpr std::array<std::pair<Operation, const char *>, 14> kNames = {{
    {Operation::Backup, "backup"},
    {Operation::Repair, "repair"},
    {Operation::StockReset, "stock-reset"},
    {Operation::CleanUp, "cleanup"},
    {Operation::LabRestore, "lab-restore"},
    {Operation::Prune, "prune"},
    {Operation::Verify, "verify"},
    {Operation::Drill, "drill"},
    {Operation::Restore, "restore"},
    {Operation::Undo, "undo"},
    {Operation::Offsite, "offsite"},
    {Operation::OffsiteVerify, "offsite-verify"},
    {Operation::OffsiteFetch, "offsite-fetch"},
    {Operation::OffsitePrune, "offsite-prune"},
}};
} // namespace

QString operationName(Operation op) {
    for (const auto &[o, name] : kNames)
        if (o == op)
            return QString::fromLatin1(name);
    return {};
}

std::optional<Operation> operationFromName(const QString &name) {
    for (const auto &[o, n] : kNames)
        if (name == QLatin1String(n))
            return o;
    return std::nullopt;
}

} // namespace sc
