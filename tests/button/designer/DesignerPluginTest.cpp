/*
 * Checks the built Designer plugin from outside, loading it as Designer and QUiLoader do.
 * loadPlugin finds the single shared module in the plugin directory and returns its
 * QDesignerCustomWidgetInterface; loadForm builds a form from .ui text with QUiLoader limited to
 * that directory, and shippedForm supplies the checked-in ButtonForm.ui that most tests load or
 * edit. The button is then read only through Qt's meta-object system: property types and
 * writability, ButtonStyle enum names, values set by the .ui file or a style sheet, and the
 * warnings given when a value is refused.
 */
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QUiLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <gtest/gtest.h>
#include <memory>

// The Designer plugin as Designer and QUiLoader find it: the built module in plugins/designer.
// The test links no vxbutton of its own, so every VxButton here comes from the plugin.
namespace {

const QString kPluginDir = QStringLiteral(SC_BINARY_DIR "/plugins/designer");

QDesignerCustomWidgetInterface *loadPlugin() {
    // Exactly one .so must be present, so the module that is loaded is never a choice between
    // several.
    const QStringList files = QDir(kPluginDir).entryList({QStringLiteral("*.so")}, QDir::Files);
    if (files.size() != 1) {
        ADD_FAILURE() << "expected one plugin in " << kPluginDir.toStdString() << ", found "
                      << files.join(QStringLiteral(", ")).toStdString();
        return nullptr;
    }
    QPluginLoader loader(kPluginDir + u'/' + files.first());
    QObject *instance = loader.instance();
    // A load failure is reported with the loader's reason, but the function still returns, handing
    // null to the caller's ASSERT.
    EXPECT_NE(instance, nullptr) << loader.errorString().toStdString();
    return qobject_cast<QDesignerCustomWidgetInterface *>(instance);
}

std::unique_ptr<QWidget> loadForm(const QByteArray &ui) {
    QUiLoader loader;
    // Clears the default search paths so the VxButton can only come from the plugin just built.
    loader.clearPluginPaths();
    loader.addPluginPath(kPluginDir);
    QBuffer buffer;
    buffer.setData(ui);
    // The caller owns the top-level widget; its children, the button included, are deleted with
    // it.
    std::unique_ptr<QWidget> form(loader.load(&buffer));
    EXPECT_NE(form, nullptr) << loader.errorString().toStdString();
    return form;
}

QByteArray shippedForm() {
    QFile file(QStringLiteral(SC_SOURCE_DIR "/tests/button/designer/ButtonForm.ui"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

TEST(DesignerPlugin, OffersTheButtonWithItsIconAndProperties) {
    QDesignerCustomWidgetInterface *plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    // Designer identifies the class by its namespaced name and by the header that generated code
    // includes.
    EXPECT_EQ(plugin->name(), QStringLiteral("vx::VxButton"));
    EXPECT_EQ(plugin->includeFile(), QStringLiteral("vxbutton/VxButton.h"));
    EXPECT_FALSE(plugin->isContainer());
    EXPECT_FALSE(plugin->icon().isNull());
    EXPECT_TRUE(plugin->domXml().contains(QStringLiteral("class=\"vx::VxButton\"")));

    // Made with no parent and owned by the unique_ptr.
    std::unique_ptr<QWidget> button(plugin->createWidget(nullptr));
    ASSERT_NE(button, nullptr);
    const QMetaObject *meta = button->metaObject();
    // The colour, font and picture properties are exposed with Qt types (QColor, QFont, QPixmap),
    // and every listed property must be writable.
    const std::pair<const char *, QMetaType> properties[] = {
        {"Caption", QMetaType::fromType<QString>()},
        {"BackColor", QMetaType::fromType<QColor>()},
        {"ForeColor", QMetaType::fromType<QColor>()},
        {"MaskColor", QMetaType::fromType<QColor>()},
        {"Font", QMetaType::fromType<QFont>()},
        {"Picture", QMetaType::fromType<QPixmap>()},
        {"CheckBoxMode", QMetaType::fromType<bool>()},
        {"Value", QMetaType::fromType<bool>()},
        {"UseMaskColor", QMetaType::fromType<bool>()},
        {"ShowFocusRect", QMetaType::fromType<bool>()},
        {"CaptionAlign", QMetaType::fromType<int>()},
        {"PictureAlign", QMetaType::fromType<int>()},
    };
    for (const auto &[name, type] : properties) {
        const int index = meta->indexOfProperty(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(meta->property(index).metaType(), type) << name;
        EXPECT_TRUE(meta->property(index).isWritable()) << name;
    }

    const QMetaProperty style = meta->property(meta->indexOfProperty("ButtonStyle"));
    ASSERT_TRUE(style.isEnumType());
    const QMetaEnum names = style.enumerator();
    // Enum keys in value order: position i must be the name of ButtonStyle value i, 0 through 14.
    const char *expected[] = {"Classic",   "Flat",         "BlueRim",      "HoverFlat",
                              "GlassBlue", "DropShadow",   "SoftGradient", "AmberGloss",
                              "SkyBlue",   "ToolbarFlat",  "DeepGloss",    "PopUp",
                              "ThinPopUp", "ArcHighlight", "Capsule"};
    ASSERT_EQ(names.keyCount(), 15);
    for (int value = 0; value < 15; ++value)
        EXPECT_STREQ(names.valueToKey(value), expected[value]);
}

TEST(DesignerPlugin, UiFileLoadsWithItsProperties) {
    const std::unique_ptr<QWidget> form = loadForm(shippedForm());
    ASSERT_NE(form, nullptr);
    QWidget *button = form->findChild<QWidget *>(QStringLiteral("saveButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->metaObject()->className(), "vx::VxButton");
    // Geometry, tool tip and each property value below are the ones written in ButtonForm.ui.
    EXPECT_EQ(button->geometry(), QRect(20, 20, 121, 33));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Save the form"));
    EXPECT_EQ(button->property("ButtonStyle").toInt(), 14);
    EXPECT_EQ(button->property("Caption").toString(), QStringLiteral("&Save"));
    EXPECT_EQ(button->property("CaptionAlign").toInt(), 2);
    EXPECT_EQ(button->property("BackColor").value<QColor>(), QColor(16, 32, 48));
    const QFont font = button->property("Font").value<QFont>();
    EXPECT_EQ(font.family(), QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(font.bold());
    EXPECT_TRUE(button->property("CheckBoxMode").toBool());
    EXPECT_TRUE(button->property("Value").toBool());
}

TEST(DesignerPlugin, StyleSheetsSetTheProperties) {
    const std::unique_ptr<QWidget> form = loadForm(shippedForm());
    ASSERT_NE(form, nullptr);
    // Qt style sheets write the namespace separator :: as --, and qproperty- entries set Qt
    // properties, here the enum by its key name.
    form->setStyleSheet(QStringLiteral(
        "vx--VxButton { qproperty-ButtonStyle: SkyBlue; qproperty-ForeColor: #405060; }"));
    QWidget *button = form->findChild<QWidget *>(QStringLiteral("saveButton"));
    ASSERT_NE(button, nullptr);
    // Applies the style sheet now rather than at the next show.
    button->ensurePolished();
    // SkyBlue is value 8 in the enum order checked above.
    EXPECT_EQ(button->property("ButtonStyle").toInt(), 8);
    EXPECT_EQ(button->property("ForeColor").value<QColor>(), QColor(0x40, 0x50, 0x60));
}

// Values the button cannot take leave the property as it was, with a warning naming the
// button and the property; the rest of the form loads.
TEST(DesignerPlugin, BadValuesAreRefusedWithAWarning) {
    // Static because the handler is a captureless lambda; unlike WarningLog it keeps messages of
    // every type.
    static QStringList warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { warnings << message; });
    struct Case {
        const char *name;
        QByteArray from, to; // what the form's text has instead
        const char *property;
        QVariant setValue; // set after loading when valid; the property must keep its value
        QVariant loaded;   // otherwise: what the property holds after loading
    };
    // The first case edits the .ui text to an unknown style name, which loads as Classic; the
    // other two load the form unchanged and set an invalid QColor afterwards, which must not
    // replace the loaded colour.
    const Case cases[] = {
        {"unknown style name",
         "vx::ButtonStyles::Capsule",
         "vx::ButtonStyles::Bubble",
         "ButtonStyle",
         {},
         QStringLiteral("Classic")},
        {"invalid colour", {}, {}, "BackColor", QColor(), {}},
        {"unknown colour name", {}, {}, "ForeColor", QColor::fromString("no-such-colour"), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        QByteArray ui = shippedForm();
        // Applied only when a replacement is given; the edit takes effect only if the shipped form
        // contains the from text.
        if (!c.from.isEmpty())
            ui.replace(c.from, c.to);
        const std::unique_ptr<QWidget> form = loadForm(ui);
        ASSERT_NE(form, nullptr);
        QWidget *button = form->findChild<QWidget *>(QStringLiteral("saveButton"));
        ASSERT_NE(button, nullptr);
        const QVariant before = button->property(c.property);
        if (c.setValue.isValid())
            button->setProperty(c.property, c.setValue);
        // Enums read as their names, colours as #rrggbb.
        EXPECT_EQ(button->property(c.property).toString(),
                  (c.setValue.isValid() ? before : c.loaded).toString());
        // An unchanged Caption shows the rest of the form still loaded.
        EXPECT_EQ(button->property("Caption").toString(), QStringLiteral("&Save"));
        // The warning must contain vxbutton, the object name and the refused property.
        EXPECT_TRUE(warnings.join(u'\n').contains(
            QStringLiteral("vxbutton saveButton: %1").arg(QLatin1String(c.property))))
            << warnings.join(u'\n').toStdString();
    }
    // Restores the earlier handler once every case has run.
    qInstallMessageHandler(previous);
}

} // namespace
