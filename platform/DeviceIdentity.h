#pragma once
// What the device says about itself: the vendor identifier that names this device's record, and the
// system version texts the record service is told.
#include <QString>

namespace bedwise::platform {

// An upper-case random UUID ("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"), made at first start and kept
// in dataDir/vendor-identifier (mode 0600), so every launch gives the same one; two starts at once
// on a fresh directory get the same one too. The file is read tolerantly (any case, surrounding
// white space). A file that is there but cannot be read, or holds no identifier, is never replaced:
// it names the person's record, so the result is empty with a message in `problem` saying what to
// do. Empty with no problem when there is no file and none can be made: the caller then decides
// what this run is called.
QString vendorIdentifier(const QString& dataDir, QString* problem = nullptr);
bool isVendorIdentifier(const QString& text);
// The identifier in `text` as the file may hold it (any case, white space around), upper case;
// empty when there is none.
QString readVendorIdentifier(const QByteArray& text);

// Makes this device use another identifier (and so another device's record) from now on. The
// identifier in use is first copied to dataDir/vendor-identifier.before-<stamp> (mode 0600), whose
// path goes to *keptIn, so the person can go back to it. False with a reason; then nothing changed.
bool replaceVendorIdentifier(const QString& dataDir, const QString& identifier, const QString& stamp, QString* keptIn,
                             QString* error);

// The operating system's version ("12" on Debian 12); the kernel release when the system names none.
QString systemVersion();
// The kernel's build string ("#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1"); empty when unknown.
QString kernelBuild();
// systemVersion(), then " (" kernelBuild() ")" when there is a build.
QString osVersionHeader();

}  // namespace bedwise::platform
