#pragma once

#include "paint/ButtonState.h"
#include "paint/Colors.h"
#include "paint/Picture.h"

#include <QFont>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace vx {

// What vxbutton-render was asked for. An option left out keeps the new (or loaded) control's
// own value, except for the few with a default of the tool's own.
struct RenderOptions {
    QString out;
    QString name = QStringLiteral("vxbutton1");
    QSize size{161, 33};
    ButtonLook look; // drawing state and flags
    OleColor containerColor = 0xFFFFFF;
    bool designMode = false;
    std::optional<QString> loadProperties;
    std::optional<QString> saveProperties;

    std::optional<int> style;
    std::optional<OleColor> backColor;
    std::optional<OleColor> foreColor;
    std::optional<OleColor> maskColor;
    std::optional<QString> caption;
    std::optional<QFont> font;
    std::optional<int> captionAlign;
    std::optional<Picture> picture;
    std::optional<int> pictureAlign;
    std::optional<bool> useMaskColor;
    std::optional<bool> enabled;
    std::optional<bool> checkBoxMode;
    std::optional<bool> value;
    std::optional<bool> showFocusRect;
};

// A bad argument; the message names it.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString &message) : std::runtime_error(message.toStdString()) {}
};

// Reads the arguments that follow the program name. Throws UsageError. A picture is read from
// its file here, so that a file that cannot be read is a bad argument too.
RenderOptions ParseRenderOptions(const QStringList &arguments);

// The usage text.
QString RenderUsage();

} // namespace vx
