#pragma once

#include <QImage>
#include <QString>
#include <gtest/gtest.h>

namespace sc::test {

// Compares an image with a reference PNG checked in under the source tree, pixel for pixel
// (alpha included). On a mismatch it writes the actual image and a diff (differing pixels
// red, the rest a faded copy) into "reference-failures/" under the working directory and
// names both files in the failure message.
//
// With SC_RECORD_REFERENCES=1 in the environment it writes the image as the new reference
// instead and succeeds: run the tests so once after a deliberate change of look, then look at
// the pictures before committing them.
//
//   EXPECT_TRUE(MatchesReferenceImage(image, SC_SOURCE_DIR "/tests/.../reference/x.png"));
testing::AssertionResult MatchesReferenceImage(const QImage &actual, const QString &referencePath);

} // namespace sc::test
