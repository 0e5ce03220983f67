/*
 * Runs the button rendering tool as a separate process and checks the PNGs it writes, its exit
 * codes and its error messages. The RenderTool fixture gives each test a fresh temporary folder
 * and a run helper. That helper appends --out, can set QT_SCALE_FACTOR, waits up to 30 seconds and
 * collects the exit status, standard error and written image. The tests cover the console button's
 * pixels and alpha, checked-in references at single, double and fractional density, colour
 * parsing, and saving and reloading a property bag. They also cover rejected arguments with status
 * 2, and failed writes that must leave earlier files as they were.
 */
#include "button/styles/ReferenceStrip.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace vx {
namespace {

using namespace test;

// The console's face alone: the caption has references of its own.
const QStringList kConsoleButton{"--style", "7", "--back-color", "0xFFD1AD", "--caption", ""};

// status stays -1 when the tool times out or crashes, so an ASSERT on status 0 fails then; image
// stays null when nothing was read.
struct Rendering {
    int status = -1;
    std::string errors;
    QImage image;
};

// Runs the real tool with `arguments`, writing into a fresh folder.
class RenderTool : public testing::Test {
protected:
    QTemporaryDir folder;

    QString path(const QString &name) const { return folder.filePath(name); }

    // `scaleFactor` is Qt's QT_SCALE_FACTOR for the tool: "2" stands for a screen of twice
    // the pixel density.
    Rendering run(QStringList arguments, bool withOut = true,
                  const QString &scaleFactor = {}) const {
        // --out is appended after the caller's arguments, into the test's own folder.
        if (withOut)
            arguments << "--out" << path("out.png");
        QProcess tool;
        if (!scaleFactor.isEmpty()) {
            // The child gets the whole system environment with only the scale factor added.
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
            tool.setProcessEnvironment(environment);
        }
        tool.start(QStringLiteral(VXBUTTON_RENDER), arguments);
        Rendering result;
        // On a timeout the default result is returned, and the QProcess destructor kills the
        // still-running tool.
        if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit)
            return result;
        result.status = tool.exitCode();
        result.errors = tool.readAllStandardError().toStdString();
        if (withOut)
            result.image = QImage(path("out.png"));
        return result;
    }
};

// Looks only at the alpha of one pixel; the colour channels are ignored.
bool alphaIs(const QImage &image, int x, int y, int alpha) {
    return qAlpha(image.pixel(x, y)) == alpha;
}

TEST_F(RenderTool, DrawsTheConsoleButtonOpaqueWithItsRim) {
    const Rendering r = run(kConsoleButton);
    ASSERT_EQ(r.status, 0) << r.errors;
    // 161 x 33 is also the size the tool uses with no options at all, as a later test checks.
    ASSERT_EQ(r.image.size(), QSize(161, 33));
    EXPECT_TRUE(r.image.hasAlphaChannel());
    // Both corners carry the rim colour and the pixel at (80, 12) the face colour; the loop then
    // requires every pixel to be fully opaque.
    EXPECT_EQ(r.image.pixel(0, 0), qRgba(86, 122, 168, 255));
    EXPECT_EQ(r.image.pixel(160, 32), qRgba(86, 122, 168, 255));
    EXPECT_EQ(r.image.pixel(80, 12), qRgba(173, 209, 255, 255));
    for (int y = 0; y < 33; ++y)
        for (int x = 0; x < 161; ++x)
            ASSERT_TRUE(alphaIs(r.image, x, y, 255)) << x << "," << y;
}

struct ReferenceCase {
    const char *name;
    QStringList arguments;
};

// Gives GoogleTest a readable name for each parameter in failure messages, instead of the raw
// bytes of the struct.
void PrintTo(const ReferenceCase &c, std::ostream *out) { *out << c.name; }

class RenderToolReferences : public RenderTool,
                             public testing::WithParamInterface<ReferenceCase> {};

TEST_P(RenderToolReferences, MatchTheCheckedInImages) {
    const ReferenceCase &c = GetParam();
    // Each case's arguments are appended to the console button's, adding the state, mouse,
    // check-box and value options.
    const Rendering r = run(kConsoleButton + c.arguments);
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_TRUE(MatchesButtonReference(r.image, QLatin1String(c.name)));
}

// ReferenceTestName is passed as GoogleTest's name generator for the four AmberGloss cases.
INSTANTIATE_TEST_SUITE_P(
    AmberGloss, RenderToolReferences,
    testing::Values(ReferenceCase{"amber-gloss-normal", {}},
                    ReferenceCase{"amber-gloss-hot", {"--state", "1", "--mouse-inside", "1"}},
                    ReferenceCase{"amber-gloss-pressed", {"--state", "2", "--left-held", "1"}},
                    ReferenceCase{"amber-gloss-checked", {"--checkbox", "1", "--value", "1"}}),
    ReferenceTestName());

// A 16 x 16 icon: a red disc with a black rim and a white centre, transparent around it.
QImage discIcon() {
    // The icon is drawn in code and saved into the test's temporary folder; the transparent fill
    // leaves its corners at alpha 0.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::red);
    painter.drawEllipse(1, 1, 13, 13);
    painter.fillRect(6, 6, 4, 4, Qt::white);
    return image;
}

// A 16 x 16 bitmap: a green square on the default mask colour.
QImage squareBitmap() {
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(224, 224, 224));
    QPainter(&image).fillRect(3, 3, 10, 10, QColor(0, 128, 0));
    return image;
}

TEST_F(RenderTool, DrawsCaptionsAndPicturesAsTheReferencesShow) {
    const QString icon = path("disc.png");
    const QString bitmap = path("square.bmp");
    ASSERT_TRUE(discIcon().save(icon));
    ASSERT_TRUE(squareBitmap().save(bitmap));
    const ReferenceCase cases[] = {
        {"amber-gloss-caption", {"--caption", "E&xit"}},
        {"amber-gloss-caption-icon", {"--caption", "&Backup", "--picture", icon}},
        {"amber-gloss-caption-icon-disabled",
         {"--caption", "&Backup", "--picture", icon, "--enabled", "0"}},
        {"amber-gloss-caption-left-bitmap-right",
         {"--caption", "Repair", "--caption-align", "0", "--picture", bitmap, "--picture-align",
          "2"}},
    };
    for (const ReferenceCase &c : cases) {
        // Every case adds the same named font at size 9 before its own arguments.
        const Rendering r =
            run(kConsoleButton + QStringList{"--font", "DejaVu Sans,9"} + c.arguments);
        ASSERT_EQ(r.status, 0) << c.name << ": " << r.errors;
        EXPECT_TRUE(MatchesButtonReference(r.image, QLatin1String(c.name)));
    }
}

// On a screen of twice the density the face, the caption and the picture are drawn in device
// pixels (the references show them sharp), the window region keeps the logical shape, and a
// fractional density is painted at the next whole one.
TEST_F(RenderTool, DrawsInDevicePixelsOnDenseScreens) {
    const QString icon = path("disc.png");
    ASSERT_TRUE(discIcon().save(icon));
    const ReferenceCase cases[] = {
        {"amber-gloss-caption-ratio2", kConsoleButton + QStringList{"--caption", "E&xit"}},
        {"amber-gloss-caption-icon-ratio2",
         kConsoleButton + QStringList{"--caption", "&Backup", "--picture", icon}},
        {"capsule-caption-focused-ratio2",
         {"--style", "14", "--size", "90x28", "--caption", "&Restore", "--focus", "1", "--cues",
          "1"}},
    };
    for (const ReferenceCase &c : cases) {
        const QStringList arguments = QStringList{"--font", "DejaVu Sans,9"} + c.arguments;
        const Rendering once = run(arguments);
        const Rendering twice = run(arguments, true, QStringLiteral("2"));
        ASSERT_EQ(twice.status, 0) << c.name << ": " << twice.errors;
        // At scale factor 2 the image has to be exactly twice as wide and twice as high as at
        // scale 1.
        ASSERT_EQ(twice.image.size(), once.image.size() * 2) << c.name;
        EXPECT_TRUE(MatchesButtonReference(twice.image, QLatin1String(c.name)));
        // Each device pixel's alpha equals that of the logical pixel it covers. (x, y) maps to (x
        // / 2, y / 2), so device pixel (5, 3) is checked against logical (2, 1); this is how the
        // window region keeps its logical shape.
        for (int y = 0; y < twice.image.height(); ++y)
            for (int x = 0; x < twice.image.width(); ++x)
                ASSERT_EQ(qAlpha(twice.image.pixel(x, y)), qAlpha(once.image.pixel(x / 2, y / 2)))
                    << c.name << " at " << x << "," << y;
        // The 1.5 run is compared whole with the 2 run, so its size and every pixel have to match.
        const Rendering fractional = run(arguments, true, QStringLiteral("1.5"));
        ASSERT_EQ(fractional.status, 0) << c.name << ": " << fractional.errors;
        EXPECT_EQ(fractional.image, twice.image) << c.name;
    }
}

TEST_F(RenderTool, ACheckedButtonUnderThePointerLooksPressed) {
    const Rendering checked =
        run(kConsoleButton + QStringList{"--checkbox", "1", "--value", "1", "--mouse-inside", "1"});
    const Rendering pressed = run(kConsoleButton + QStringList{"--state", "2"});
    ASSERT_EQ(checked.status, 0) << checked.errors;
    EXPECT_EQ(checked.image, pressed.image);
}

TEST_F(RenderTool, LeavesPixelsOutsideTheWindowRegionTransparent) {
    const Rendering r = run({"--style", "14", "--size", "100x30"});
    ASSERT_EQ(r.status, 0) << r.errors;
    // Style 14 at 100 x 30 cuts its corners: the four corners and (2, 0) are transparent, while
    // (3, 0) and (0, 3) are opaque.
    for (const auto &[x, y] : {std::pair{0, 0}, {99, 0}, {0, 29}, {99, 29}, {2, 0}})
        EXPECT_TRUE(alphaIs(r.image, x, y, 0)) << x << "," << y;
    for (const auto &[x, y] : {std::pair{3, 0}, {0, 3}, {50, 15}, {96, 29}})
        EXPECT_TRUE(alphaIs(r.image, x, y, 255)) << x << "," << y;
}

TEST_F(RenderTool, TakesColoursInHexOrDecimalAndSystemColours) {
    const Rendering hex = run(kConsoleButton);
    // 16765357 is 0xFFD1AD written in decimal (255 * 65536 + 209 * 256 + 173), so both runs have
    // to give the same image.
    const Rendering decimal = run({"--style", "7", "--back-color", "16765357", "--caption", ""});
    EXPECT_EQ(decimal.image, hex.image);
    // These two high-bit values are the system colours named in the test; only the face pixel at
    // (80, 12) is checked.
    const Rendering system = run({"--style", "7", "--back-color", "0x8000000F", "--container-color",
                                  "0x80000005", "--caption", ""});
    ASSERT_EQ(system.status, 0) << system.errors;
    EXPECT_EQ(system.image.pixel(80, 12), qRgba(236, 233, 216, 255)); // the button face
}

TEST_F(RenderTool, SavesWhatTheControlSavesAndRendersTheSameFromIt) {
    const Rendering saved =
        run(kConsoleButton + QStringList{"--name", "cmdexit", "--caption", "Exit",
                                         "--save-properties", path("bag.json")});
    ASSERT_EQ(saved.status, 0) << saved.errors;
    QFile file(path("bag.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject bag = QJsonDocument::fromJson(file.readAll()).object();
    // QJsonObject returns its keys sorted, so the list is alphabetical, and exactly these five
    // properties are saved.
    EXPECT_EQ(bag.keys(),
              (QStringList{"backcolor", "buttonstyle", "caption", "font", "usemaskcolor"}));
    EXPECT_EQ(bag.value("buttonstyle").toInt(), 7);
    // The bag stores the colour as a plain integer, 0xFFD1AD here.
    EXPECT_EQ(bag.value("backcolor").toInt(), 0xFFD1AD);
    EXPECT_EQ(bag.value("caption").toString(), "Exit");

    // Loading passes no style, colour or caption options, so the bag alone has to reproduce the
    // saved image.
    const Rendering loaded = run({"--load-properties", path("bag.json"), "--name", "cmdexit"});
    ASSERT_EQ(loaded.status, 0) << loaded.errors;
    EXPECT_EQ(loaded.image, saved.image);
}

TEST_F(RenderTool, RendersANewInstanceWithNoOptionsAtTheDefaultSize) {
    const Rendering r = run({});
    ASSERT_EQ(r.status, 0) << r.errors;
    EXPECT_EQ(r.image.size(), QSize(161, 33));
}

struct BadArguments {
    QStringList arguments;
    const char *named;
};

TEST_F(RenderTool, RejectsBadArgumentsWithStatusTwoNamingTheArgument) {
    // Each case names the argument that the error output has to mention. The cases cover malformed
    // and zero sizes and sizes that are too large, out-of-range states and flags, and colours that
    // do not parse, including 0x100000000, one past the 32-bit range. They also cover a bad font,
    // picture kind and files, an unknown option, and --caption with no value.
    const BadArguments cases[] = {
        {{"--size", "12"}, "--size"},
        {{"--size", "0x30"}, "--size"},
        {{"--size", "16385x30"}, "--size"},
        {{"--size", "100000x100000"}, "--size"},
        {{"--state", "3"}, "--state"},
        {{"--back-color", "0xZZ"}, "--back-color"},
        {{"--fore-color", "0x100000000"}, "--fore-color"},
        {{"--checkbox", "2"}, "--checkbox"},
        {{"--style", "seven"}, "--style"},
        {{"--font", "Tahoma"}, "--font"},
        {{"--picture-kind", "vector"}, "--picture-kind"},
        {{"--picture", "/nonexistent/picture.png"}, "--picture"},
        {{"--load-properties", "/nonexistent/bag.json"}, "--load-properties"},
        {{"--frobnicate", "1"}, "--frobnicate"},
        {{"--caption"}, "--caption"},
    };
    for (const BadArguments &c : cases) {
        const Rendering r = run(c.arguments);
        EXPECT_EQ(r.status, 2) << c.named;
        EXPECT_NE(r.errors.find(c.named), std::string::npos) << r.errors;
    }
    // Leaving out --out is also rejected with status 2, and the message names --out.
    const Rendering withoutOut = run({"--style", "7"}, false);
    EXPECT_EQ(withoutOut.status, 2);
    EXPECT_NE(withoutOut.errors.find("--out"), std::string::npos) << withoutOut.errors;
}

// A write that fails is an error, and the earlier file stays as it was: a device that is full,
// and a file system that takes only a few bytes more (a file size limit on the tool).
TEST_F(RenderTool, AFailedWriteIsAnErrorAndLeavesTheEarlierFile) {
    struct Case {
        QStringList arguments;
        bool smallFileLimit;
        int status;
        const char *named;
    };
    // kept.png and kept.json are refilled with "earlier" before each case and must still read
    // "earlier" after it, whatever the tool did.
    const QString png = path("kept.png");
    const QString bag = path("kept.json");
    // /dev/full fails every write. A failed image write expects status 1 and a failed property
    // save status 2; the 2048-byte limit is too small for a 600 x 600 PNG and for a caption of
    // 4000 characters.
    const Case cases[] = {
        {{"--out", "/dev/full"}, false, 1, "/dev/full"},
        {{"--out", path("out.png"), "--save-properties", "/dev/full"}, false, 2, "/dev/full"},
        {{"--out", png, "--size", "600x600"}, true, 1, "kept.png"},
        {{"--out", path("out.png"), "--save-properties", bag, "--caption", QString(4000, 'x')},
         true,
         2,
         "kept.json"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').left(80).toStdString());
        for (const QString &kept : {png, bag}) {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("earlier");
        }
        QProcess tool;
        // The modifier runs in the child between fork and exec, so only the tool gets the file
        // size limit.
        if (c.smallFileLimit)
            tool.setChildProcessModifier([] {
                const rlimit limit{2048, 2048};
                ::setrlimit(RLIMIT_FSIZE, &limit);
                ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
            });
        tool.start(QStringLiteral(VXBUTTON_RENDER), c.arguments);
        ASSERT_TRUE(tool.waitForFinished(30000));
        EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(tool.exitCode(), c.status);
        const QByteArray errors = tool.readAllStandardError();
        EXPECT_TRUE(errors.contains(c.named)) << errors.constData();
        for (const QString &kept : {png, bag}) {
            QFile file(kept);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), "earlier");
        }
        // Besides the two kept files only out.png may remain, so a failed write leaves no
        // temporary file; QDir::Hidden also lists dot-files.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.size() == 2 || (left.size() == 3 && left.contains("out.png")))
            << left.join(' ').toStdString();
    }
}

TEST_F(RenderTool, RejectsABagOfTheWrongShape) {
    QFile file(path("bad.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A string stands where buttonstyle needs a number, and the error has to name the ButtonStyle
    // property.
    file.write(R"({"buttonstyle": "seven"})");
    file.close();
    const Rendering r = run({"--load-properties", path("bad.json")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.errors.find("ButtonStyle"), std::string::npos) << r.errors;
}

} // namespace
} // namespace vx
