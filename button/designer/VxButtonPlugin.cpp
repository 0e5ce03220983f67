/*
 * Registers VxButton with Qt Designer. Fixed strings give the class name, the widget-box group,
 * the tooltip and the header a form includes. createWidget and domXml give a new button its
 * starting state, geometry and caption. icon paints a throwaway button offscreen and uses its
 * surface image.
 */
#include "VxButtonPlugin.h"

#include "VxButton.h"

#include <QIcon>

namespace vx {

VxButtonPlugin::VxButtonPlugin(QObject *parent) : QObject(parent) {}

QString VxButtonPlugin::name() const { return QStringLiteral("vx::VxButton"); }

QString VxButtonPlugin::group() const { return QStringLiteral("Buttons"); }

QString VxButtonPlugin::toolTip() const {
    return QStringLiteral("Owner-drawn push button in fifteen styles");
}

QString VxButtonPlugin::whatsThis() const {
    return QStringLiteral("A push button drawn pixel by pixel in one of fifteen styles, with a "
                          "check-box mode, an access key and a picture.");
}

QString VxButtonPlugin::includeFile() const { return QStringLiteral("vxbutton/VxButton.h"); }

// The widget box shows the button itself, drawn small in its gloss style.
QIcon VxButtonPlugin::icon() const {
    // Never shown, this parentless sample is not explicitly hidden, so RedrawButton paints its
    // surface at once rather than deferring.
    VxButton sample;
    sample.initNew();
    sample.setCaption(QString());
    sample.setButtonStyleName(ButtonStyle::AmberGloss);
    sample.resize(22, 22);
    sample.RedrawButton();
    return QIcon(QPixmap::fromImage(sample.surface()));
}

bool VxButtonPlugin::isContainer() const { return false; }

QWidget *VxButtonPlugin::createWidget(QWidget *parent) {
    auto *button = new VxButton(parent);
    // initNew sets every property, so a placed button does not keep the defaults of a
    // never-initialised repaint.
    button->initNew();
    return button;
}

bool VxButtonPlugin::isInitialized() const { return initialized_; }

// The form editor interface goes unused; initialising only sets the flag that isInitialized
// reports.
void VxButtonPlugin::initialize(QDesignerFormEditorInterface *) { initialized_ = true; }

QString VxButtonPlugin::domXml() const {
    return QStringLiteral(R"(<ui language="c++">
 <widget class="vx::VxButton" name="vxButton">
  <property name="geometry"><rect><x>0</x><y>0</y><width>121</width><height>33</height></rect></property>
  <property name="Caption"><string>VxButton</string></property>
 </widget>
</ui>
)");
}

} // namespace vx
