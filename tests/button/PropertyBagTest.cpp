/*
 * Specifies PropertyBag, a key/value store with typed writers and readers that each take a
 * default, and its round trip to and from a JSON object. The tests show these rules: keys are
 * folded to lower case both on write and on JSON load; writing a value equal to its default
 * removes the key rather than storing it; a font becomes a JSON object; and a picture becomes an
 * object with a kind and base64 PNG data. A document that is not a JSON object raises
 * PropertyError with an empty key.
 */
#include "PropertyBag.h"
#include "ButtonTestSupport.h"
#include "PropertyError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <functional>
#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

// Differs from a default QFont in family, size, bold and strike-out, so each of those fields must
// survive a round trip or a default comparison. The fractional size 8.25 must come back exactly.
QFont sampleFont() {
    QFont font;
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    font.setStrikeOut(true);
    return font;
}

TEST(PropertyBag, KeysIgnoreCaseAndAreKeptInLowerCase) {
    PropertyBag bag;
    bag.writeBool(QStringLiteral("UseMaskCOlor"), true, false);
    bag.writeInt(QStringLiteral("ButtonStyle"), 7, 1);
    EXPECT_EQ(bag.keys(), (QStringList{"buttonstyle", "usemaskcolor"}));
    EXPECT_TRUE(bag.readBool(QStringLiteral("usemaskcolor"), false));
    EXPECT_TRUE(bag.readBool(QStringLiteral("UseMaskColor"), false));
    EXPECT_TRUE(bag.contains(QStringLiteral("BUTTONSTYLE")));

    // The key is rewritten under a different spelling. The count check shows this replaced the
    // existing entry instead of adding a second one.
    bag.writeBool(QStringLiteral("usemaskcolor"), false, true);
    EXPECT_EQ(bag.keys().size(), 2) << "one entry under both spellings";
    EXPECT_FALSE(bag.readBool(QStringLiteral("UseMaskCOlor"), true));

    // Keys loaded from JSON are folded the same way, so mixed-case names in the document can be
    // read under any spelling.
    const PropertyBag loaded = PropertyBag::fromJson(R"({"ButtonStyle": 7, "CAPTION": "Exit"})");
    EXPECT_EQ(loaded.keys(), (QStringList{"buttonstyle", "caption"}));
    EXPECT_EQ(loaded.readInt(QStringLiteral("buttonStyle"), 1), 7);
    EXPECT_EQ(loaded.readString(QStringLiteral("Caption"), {}), QStringLiteral("Exit"));
}

// Holds a pair of writers for one type under the key Key: one writes a value equal to the given
// default, the other a value that differs from it.
struct DefaultCase {
    const char *name;
    std::function<void(PropertyBag &)> writeDefault;
    std::function<void(PropertyBag &)> writeOther;
};

void PrintTo(const DefaultCase &c, std::ostream *os) { *os << c.name; }

class PropertyBagDefaults : public ::testing::TestWithParam<DefaultCase> {};

// Writing the default into an empty bag stores nothing. Writing a different value stores it under
// the lower-case key. Writing the default again removes that older entry instead of leaving it in
// place.
TEST_P(PropertyBagDefaults, ValueEqualToItsDefaultIsLeftOutAndDropsAnOlderEntry) {
    PropertyBag bag;
    GetParam().writeDefault(bag);
    EXPECT_TRUE(bag.isEmpty());
    GetParam().writeOther(bag);
    EXPECT_EQ(bag.keys(), QStringList{"key"});
    GetParam().writeDefault(bag);
    EXPECT_TRUE(bag.isEmpty());
}

// Equals sampleFont in everything but point size, so the font case differs by size alone.
QFont withSize(double points) {
    QFont font = sampleFont();
    font.setPointSizeF(points);
    return font;
}

// Each instance is named after the type in its case, so a failure report ends in /int, /bool,
// /string, /font or /picture.
INSTANTIATE_TEST_SUITE_P(
    EveryType, PropertyBagDefaults,
    ::testing::Values(
        DefaultCase{"int", [](PropertyBag &b) { b.writeInt("Key", 1, 1); },
                    [](PropertyBag &b) { b.writeInt("Key", 0, 1); }},
        DefaultCase{"bool", [](PropertyBag &b) { b.writeBool("Key", true, true); },
                    [](PropertyBag &b) { b.writeBool("Key", false, true); }},
        DefaultCase{"string",
                    [](PropertyBag &b) { b.writeString("Key", "vxbutton1", "vxbutton1"); },
                    [](PropertyBag &b) { b.writeString("Key", "vxbutton2", "vxbutton1"); }},
        DefaultCase{"font", [](PropertyBag &b) { b.writeFont("Key", sampleFont(), sampleFont()); },
                    // Fonts differ by size alone.
                    [](PropertyBag &b) { b.writeFont("Key", withSize(9), sampleFont()); }},
        DefaultCase{"picture", [](PropertyBag &b) { b.writePicture("Key", {}, {}); },
                    [](PropertyBag &b) { b.writePicture("Key", sampleIcon(), {}); }}),
    [](const auto &info) { return std::string(info.param.name); });

// An empty bag hands back exactly the default passed to each of the five typed readers.
TEST(PropertyBag, AbsentKeysReadAsTheirDefaults) {
    const PropertyBag bag;
    EXPECT_EQ(bag.readInt("ButtonStyle", 1), 1);
    EXPECT_EQ(bag.readBool("Enabled", true), true);
    EXPECT_EQ(bag.readString("Caption", "vxbutton"), QStringLiteral("vxbutton"));
    EXPECT_EQ(bag.readFont("Font", sampleFont()), sampleFont());
    EXPECT_TRUE(samePicture(bag.readPicture("Picture", sampleIcon()), sampleIcon()));
}

TEST(PropertyBag, JsonHoldsPlainValuesFontObjectsAndEmbeddedPictures) {
    PropertyBag bag;
    bag.writeInt("BackColor", 0xFFD1AD, 0);
    // 0x8000000F does not fit a positive qint32. The cast gives -2147483633, which is the signed
    // number the JSON must carry and must read back.
    bag.writeInt("SystemColor", static_cast<qint32>(0x8000000Fu), 0);
    bag.writeBool("UseMaskCOlor", true, false);
    bag.writeString("Caption", "E&xit", "");
    bag.writeFont("Font", sampleFont(), QFont());
    bag.writePicture("Picture", sampleBitmap(), {});
    bag.writePicture("MouseIcon", sampleIcon(), {});

    const QJsonObject json = QJsonDocument::fromJson(bag.toJson()).object();
    EXPECT_EQ(json.value("backcolor"), QJsonValue(0xFFD1AD));
    EXPECT_EQ(json.value("systemcolor"), QJsonValue(-2147483633));
    EXPECT_EQ(json.value("usemaskcolor"), QJsonValue(true));
    EXPECT_EQ(json.value("caption"), QJsonValue("E&xit"));
    // Charset is written even though nothing in the test set it; here it comes out as 0.
    EXPECT_EQ(json.value("font").toObject(), (QJsonObject{{"name", "Tahoma"},
                                                          {"size", 8.25},
                                                          {"bold", true},
                                                          {"italic", false},
                                                          {"underline", false},
                                                          {"strikethrough", true},
                                                          {"charset", 0}}));
    const QJsonObject picture = json.value("picture").toObject();
    EXPECT_EQ(picture.value("kind"), QJsonValue("bitmap"));
    EXPECT_EQ(json.value("mouseicon").toObject().value("kind"), QJsonValue("icon"));
    // The data field is base64 text, and once decoded it must start with the PNG signature. The
    // bitmap case is therefore stored as PNG too.
    const QByteArray png = QByteArray::fromBase64(picture.value("data").toString().toLatin1());
    EXPECT_TRUE(png.startsWith("\x89PNG"));

    const PropertyBag loaded = PropertyBag::fromJson(bag.toJson());
    EXPECT_EQ(loaded.readInt("BackColor", 0), 0xFFD1AD);
    EXPECT_EQ(loaded.readInt("SystemColor", 0), static_cast<qint32>(0x8000000Fu));
    EXPECT_TRUE(loaded.readBool("UseMaskColor", false));
    EXPECT_EQ(loaded.readString("Caption", ""), QStringLiteral("E&xit"));
    const QFont font = loaded.readFont("Font", QFont());
    EXPECT_EQ(font.family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(font.pointSizeF(), 8.25);
    EXPECT_TRUE(font.bold());
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_TRUE(samePicture(loaded.readPicture("Picture", {}), sampleBitmap()));
    const Picture icon = loaded.readPicture("MouseIcon", {});
    EXPECT_TRUE(samePicture(icon, sampleIcon()));
    EXPECT_EQ(qAlpha(icon.image.pixel(0, 0)), 0) << "an icon keeps its transparent pixels";
}

// Style fields missing from the JSON read as off rather than being taken from the default passed
// to readFont. sampleFont is bold and struck out, yet the font read here is neither.
TEST(PropertyBag, FontObjectsNeedOnlyNameAndSize) {
    const PropertyBag bag =
        PropertyBag::fromJson(R"({"font": {"name": "Century Gothic", "size": 9.75}})");
    const QFont font = bag.readFont("Font", sampleFont());
    EXPECT_EQ(font.family(), QStringLiteral("Century Gothic"));
    EXPECT_EQ(font.pointSizeF(), 9.75);
    EXPECT_FALSE(font.bold());
    EXPECT_FALSE(font.strikeOut());
}

// Wrong types are tested key by key through the control's loading; these are the documents
// that are not property bags at all.
class MalformedDocument : public ::testing::TestWithParam<const char *> {};

// Each document must raise PropertyError with an empty key and a message that mentions a property
// document. Reaching FAIL means fromJson accepted the input.
TEST_P(MalformedDocument, IsAClearErrorWithoutAKey) {
    try {
        PropertyBag::fromJson(GetParam());
        FAIL() << "accepted " << GetParam();
    } catch (const PropertyError &error) {
        EXPECT_TRUE(error.key().isEmpty());
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains("property document")) << error.what();
    }
}

// The documents cover several failure kinds. Some are empty, truncated or malformed JSON, or carry
// text after a valid object. One has leading bytes that are not UTF-8. The rest are well-formed
// JSON whose top level is an array, a string, null or a number rather than an object.
INSTANTIATE_TEST_SUITE_P(Documents, MalformedDocument,
                         ::testing::Values("", "{", R"({"caption": })", R"({"a": 1} trailing)",
                                           R"({"caption" "x"})", "\xff\xfe{}", "[1, 2]",
                                           R"("text")", "null", "42"));

} // namespace
} // namespace vx
