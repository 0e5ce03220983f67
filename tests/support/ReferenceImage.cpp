/*
 * Compares a rendered image with a PNG on disk or, when recording is switched on through the
 * environment, saves it as the new reference instead. Both images are converted to ARGB32 before
 * the comparison, so a reference stored in another PNG format still matches. On a mismatch a faded
 * diff and the actual image go under the working directory, and the failure message counts the
 * differing pixels.
 */
#include "support/ReferenceImage.h"

#include <QDir>
#include <QFileInfo>

namespace sc::test {

namespace {

// Only the exact value "1" turns recording on; any other value, or none, compares.
bool recording() { return qEnvironmentVariable("SC_RECORD_REFERENCES") == QLatin1String("1"); }

QImage diffImage(const QImage &actual, const QImage &expected) {
    QImage diff(actual.size(), QImage::Format_ARGB32);
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            // Pixels beyond the reference's edge count as different, so a size mismatch shows up
            // as red bands. Matching pixels fade two thirds toward white: a channel of 0 becomes
            // (0 + 510) / 3 = 170, and 255 stays 255.
            const bool same = expected.valid(x, y) && expected.pixel(x, y) == a;
            diff.setPixel(
                x, y,
                same ? qRgba((qRed(a) + 510) / 3, (qGreen(a) + 510) / 3, (qBlue(a) + 510) / 3, 255)
                     : qRgba(255, 0, 0, 255));
        }
    }
    return diff;
}

} // namespace

testing::AssertionResult MatchesReferenceImage(const QImage &actualImage,
                                               const QString &referencePath) {
    const QImage actual = actualImage.convertToFormat(QImage::Format_ARGB32);
    if (recording()) {
        // The reference's folder is made first because saving into a missing folder fails.
        QDir().mkpath(QFileInfo(referencePath).absolutePath());
        if (!actual.save(referencePath, "PNG"))
            return testing::AssertionFailure() << "cannot record " << referencePath.toStdString();
        return testing::AssertionSuccess() << "recorded " << referencePath.toStdString();
    }

    const QImage expected(referencePath);
    if (expected.isNull())
        return testing::AssertionFailure() << "no reference image " << referencePath.toStdString()
                                           << " (run with SC_RECORD_REFERENCES=1 to record it)";
    const QImage reference = expected.convertToFormat(QImage::Format_ARGB32);
    if (reference == actual)
        return testing::AssertionSuccess();

    const QString name = QFileInfo(referencePath).completeBaseName();
    QDir().mkpath(QStringLiteral("reference-failures"));
    const QString actualPath = QDir::current().absoluteFilePath(
        QStringLiteral("reference-failures/%1.actual.png").arg(name));
    const QString diffPath = QDir::current().absoluteFilePath(
        QStringLiteral("reference-failures/%1.diff.png").arg(name));
    actual.save(actualPath, "PNG");
    diffImage(actual, reference).save(diffPath, "PNG");
    // Only the actual image's area is counted, so reference pixels lying outside it add nothing to
    // the count.
    int differing = 0;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            differing += !reference.valid(x, y) || reference.pixel(x, y) != actual.pixel(x, y);
    return testing::AssertionFailure()
           << referencePath.toStdString() << ": " << actual.width() << "x" << actual.height()
           << " against " << reference.width() << "x" << reference.height() << ", " << differing
           << " pixels differ; actual " << actualPath.toStdString() << ", diff "
           << diffPath.toStdString();
}

} // namespace sc::test
