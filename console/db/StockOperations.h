#pragma once

namespace sc {

class Mod;
class Reporter;

// The two operations on the stock data. Each connects through mod first, resolves the names
// of its tables (TableNames) and closes its connection at its end. They return false when the
// server could not be reached; any other failure throws DatabaseError and leaves the
// connection open (what was written before the failure stays in effect).

inline constexpr char kStockResetTitle[] = "Stock reset";
inline constexpr char kCleanUpTitle[] = "Clean-up of discontinued products";

// Sets the store quantity and both start balances of every product to zero, then says
// "Done".
bool stockReset(Mod &mod, Reporter &reporter);

// For every distinct barcode of a discontinued product (status 'D'): zeroes its store and
// stock quantities and deletes its rows from pharmacycash and pharmacynhif, committed in
// batches of barcodes (Mod::batchLimits). Says nothing.
bool cleanUpDiscontinued(Mod &mod, Reporter &reporter);

} // namespace sc
