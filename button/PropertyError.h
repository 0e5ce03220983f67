#pragma once

#include <QString>
#include <stdexcept>

namespace vx {

// Raised when a property cannot take a value: a stored value of the wrong type, a number that
// does not fit (`MousePointer` outside 16 bits), or a property document that is not valid
// JSON. key() names the property (empty for a malformed document); what() says what is wrong
// and names the key as well.
class PropertyError : public std::runtime_error {
public:
    PropertyError(const QString &key, const QString &message)
        : std::runtime_error(
              (key.isEmpty() ? message : QStringLiteral("%1: %2").arg(key, message)).toStdString()),
          key_(key) {}

    const QString &key() const { return key_; }

private:
    QString key_;
};

} // namespace vx
