/*
 * Makes, rereads and refuses the identifier kept in the file "vendor-identifier" of a data
 * directory. Each of these tests works in temporary directories of its own, so the first call
 * there has nothing to read and later calls must find what it wrote. The parameterised test puts
 * its own text in the file first, then checks the answer, the problem text and that the bytes are
 * unchanged. One test lets threads compete for the first write, and the last checks how the
 * version header is put together.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

#include "platform/DeviceIdentity.h"

namespace bedwise::platform {
namespace {

TEST(DeviceIdentity, MadeOnceKeptPrivateAndTheSameEveryLaunch) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");  // not there yet
  const QString first = vendorIdentifier(data);
  EXPECT_TRUE(isVendorIdentifier(first)) << first.toStdString();
  EXPECT_EQ(vendorIdentifier(data), first);
  // Qt keeps group permissions in 0x0070 and those of others in 0x0007, so the mask 0x0077 covers
  // both.
  EXPECT_EQ(QFile::permissions(data + "/vendor-identifier") & 0x0077, 0)  // no group or other bits
      << std::hex << QFile::permissions(data + "/vendor-identifier");
  // A second directory gets another identifier, so the value cannot be derived from the machine
  // alone.
  QTemporaryDir other;
  EXPECT_NE(vendorIdentifier(other.path()), first);
}

// A failed ASSERT returns from this helper only, and the calling test goes on. The file is closed
// when f goes out of scope, so its content is written out before the caller reads it.
void writeFile(const QString& path, const QByteArray& content) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(content);
}

struct KeptText {
  const char* content;
  const char* read;  // empty: no identifier in it
};

class KeptVendorFile : public ::testing::TestWithParam<KeptText> {};

// A file that is there names the person's record: it is read tolerantly, and what cannot be read
// as an identifier stops the start with a message naming the file; the file is left as it was.
TEST_P(KeptVendorFile, IsReadOrRefusedButNeverReplaced) {
  QTemporaryDir dir;
  const QString path = dir.filePath("vendor-identifier");
  writeFile(path, GetParam().content);
  QString problem;
  const QString id = vendorIdentifier(dir.path(), &problem);
  EXPECT_EQ(id, QString::fromLatin1(GetParam().read));
  // An empty identifier is the sign of refusal, and only then is a problem reported.
  if (id.isEmpty()) {
    EXPECT_TRUE(problem.contains(path)) << problem.toStdString();
    EXPECT_TRUE(problem.contains("remove it")) << problem.toStdString();
  } else {
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
  }
  // Compared byte for byte: lower-case or padded text is answered in upper case and trimmed, yet
  // stays in the file as it was.
  QFile kept(path);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), QByteArray(GetParam().content));
}

// Case and surrounding white space are forgiven. The shape is not: missing dashes, a last group
// one digit short or an extra group are refused.
INSTANTIATE_TEST_SUITE_P(
    Contents, KeptVendorFile,
    ::testing::Values(KeptText{"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\n", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                      KeptText{"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                      KeptText{"  \t0A1B2C3D-4e5f-6071-8293-A4B5C6D7E8F9 \r\n\n",
                               "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                      KeptText{"", ""}, KeptText{"garbage", ""}, KeptText{"0A1B2C3D4E5F60718293A4B5C6D7E8F9", ""},
                      KeptText{"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F", ""},
                      KeptText{"0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9-0A1B", ""}));

TEST(DeviceIdentity, ADirectoryInPlaceOfTheFileIsRefused) {
  QTemporaryDir dir;
  ASSERT_TRUE(QDir(dir.path()).mkdir("vendor-identifier"));
  QString problem;
  EXPECT_TRUE(vendorIdentifier(dir.path(), &problem).isEmpty());
  EXPECT_TRUE(problem.contains("vendor-identifier")) << problem.toStdString();
}

TEST(DeviceIdentity, StartsAtOnceOnAFreshDirectoryAgreeOnOneIdentifier) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");
  constexpr int kStarts = 8;
  std::vector<QString> ids(kStarts);
  std::vector<std::thread> starts;
  // The vector has its full size beforehand and each thread writes only its own element, so the
  // threads need no lock; i is captured by value because the loop goes on changing it.
  for (int i = 0; i < kStarts; ++i) starts.emplace_back([&, i] { ids[i] = vendorIdentifier(data); });
  for (auto& t : starts) t.join();
  ASSERT_TRUE(isVendorIdentifier(ids[0])) << ids[0].toStdString();
  for (const QString& id : ids) EXPECT_EQ(id, ids[0]);
  // Hidden files are counted too, so a leftover whose name begins with a dot is noticed.
  EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left behind";
}

TEST(DeviceIdentity, VersionHeaderIsTheSystemVersionAndTheKernelBuild) {
  EXPECT_FALSE(systemVersion().isEmpty());
  const QString build = kernelBuild();
  // Without a kernel build the header is the bare system version, with no empty brackets after it.
  EXPECT_EQ(osVersionHeader(), build.isEmpty() ? systemVersion() : systemVersion() + " (" + build + ")");
}

}  // namespace
}  // namespace bedwise::platform
