/*
 * Checks that LoadPicture reads back the kind of picture that was saved. Each case writes a sample
 * picture into a temporary directory with QImageWriter in the named format, loads it, and compares
 * the result with samePicture. A second test expects an unreadable path to give no picture and a
 * non-empty error string.
 */
#include "PictureFile.h"
#include "ButtonTestSupport.h"

#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vx {
namespace {

using namespace test;

struct FileCase {
    const char *name;
    const char *format;
    Picture picture;
};

TEST(LoadPicture, AnImageWithTransparencyIsAnIconAndAnyOtherABitmap) {
    const FileCase cases[] = {
        {"bitmap.bmp", "bmp", sampleBitmap()},
        {"bitmap.png", "png", sampleBitmap()},
        {"icon.png", "png", sampleIcon()},
        {"icon.ico", "ico", sampleIcon()},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FileCase &c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // The format string chooses the encoder, not the extension alone. A failed write stops the
        // whole test, because loading that file afterwards would prove nothing.
        QImageWriter writer(path, c.format);
        ASSERT_TRUE(writer.write(c.picture.image))
            << c.name << ": " << writer.errorString().toStdString();
        const Picture loaded = LoadPicture(path);
        EXPECT_TRUE(samePicture(loaded, c.picture)) << c.name;
    }
}

TEST(LoadPicture, AFileThatCannotBeReadGivesNoPictureAndTheReason) {
    QString error;
    EXPECT_TRUE(LoadPicture(QStringLiteral("/nonexistent/picture.png"), &error).isNone());
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
} // namespace vx
