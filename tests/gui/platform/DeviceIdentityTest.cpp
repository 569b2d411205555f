#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/DeviceIdentity.h"

namespace bedwise::platform {
namespace {

TEST(DeviceIdentity, MadeOnceKeptPrivateAndTheSameEveryLaunch) {
  QTemporaryDir dir;
  const QString data = dir.filePath("data");  // not there yet
  const QString first = vendorIdentifier(data);
  EXPECT_TRUE(isVendorIdentifier(first)) << first.toStdString();
  EXPECT_EQ(vendorIdentifier(data), first);
  EXPECT_EQ(QFile::permissions(data + "/vendor-identifier") & 0x0077, 0)  // no group or other bits
      << std::hex << QFile::permissions(data + "/vendor-identifier");
  QTemporaryDir other;
  EXPECT_NE(vendorIdentifier(other.path()), first);
}

class InvalidVendorFile : public ::testing::TestWithParam<const char*> {};

TEST_P(InvalidVendorFile, IsReplacedByANewIdentifier) {
  QTemporaryDir dir;
  {
    QFile f(dir.filePath("vendor-identifier"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(GetParam());
  }
  const QString made = vendorIdentifier(dir.path());
  ASSERT_TRUE(isVendorIdentifier(made));
  EXPECT_EQ(vendorIdentifier(dir.path()), made);
}

INSTANTIATE_TEST_SUITE_P(Contents, InvalidVendorFile,
                         ::testing::Values("", "garbage", "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9",
                                           "0A1B2C3D4E5F60718293A4B5C6D7E8F9", "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F",
                                           "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9-0A1B"));

TEST(DeviceIdentity, AKeptIdentifierIsReadBack) {
  QTemporaryDir dir;
  QFile f(dir.filePath("vendor-identifier"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9\n");
  f.close();
  EXPECT_EQ(vendorIdentifier(dir.path()), "0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
}

TEST(DeviceIdentity, VersionHeaderIsTheSystemVersionAndTheKernelBuild) {
  EXPECT_FALSE(systemVersion().isEmpty());
  const QString build = kernelBuild();
  EXPECT_EQ(osVersionHeader(), build.isEmpty() ? systemVersion() : systemVersion() + " (" + build + ")");
}

}  // namespace
}  // namespace bedwise::platform
