#pragma once

#include <QKeySequence>
#include <QString>

namespace vx {

// The access key that a caption's "&" mnemonic gives, in lower case, or "" for none. Only the
// first two "&" groups count:
// - a caption shorter than 2 characters has none;
// - a single "&" gives the character after it ("&Save" gives "s");
// - a first "&&" pair (which draws one "&") passes the look on to the next "&": a single one
//   gives the character after it ("&&&X" gives "x"), a second pair or none gives nothing,
//   so "&&a&&b&c" has no access key although "&c" would draw underlined.
QString accessKeysFor(const QString &caption);

// The key that reaches a control with access keys `keys` (accessKeysFor): Alt with the first
// key; empty for none.
QKeySequence accessKeySequence(const QString &keys);

// The caption as it reads, without its "&" markers: "&" before a character is left out and
// "&&" reads as one "&" ("Fish && &Chips" reads "Fish & Chips"); a last lone "&" stays.
QString captionWithoutMarkers(const QString &caption);

} // namespace vx
