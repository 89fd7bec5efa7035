/*
 * Builds zip archives in memory from a list of entries and can write them to disk. Each entry goes
 * out as a local header with its stored bytes, while its directory record gathers in a second
 * buffer that is appended after the last entry, followed by the end record. Because the two are
 * written separately, the directory can declare a size the data does not have. The plist and
 * bundle helpers supply the entries of a small app.
 */
#include "update/test_zip.h"

#include <QFile>

namespace {

// Bitwise CRC-32 in the reflected form zip uses. 0u - (crc & 1u) is all ones when the low bit is
// set and zero otherwise, so the polynomial is mixed in without a branch. Empty data gives 0.
quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xffffffffu;
  for (const char c : data) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Appends the low width bytes of value, lowest first: 0x04034b50 in 4 bytes becomes 50 4b 03 04.
// Higher bytes are dropped.
void put(QByteArray& out, quint64 value, int width) {
  for (int i = 0; i < width; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

QByteArray TestZip::build(const QList<Entry>& entries) {
  QByteArray out;
  QByteArray directory;
  for (const Entry& entry : entries) {
    const QByteArray name = entry.name.toUtf8();
    const bool folder = entry.name.endsWith(QLatin1Char('/'));
    const quint32 mode = entry.mode ? entry.mode : entry.link ? 0120777 : folder ? 040755 : 0100644;
    const quint64 declared = entry.declaredSize < 0 ? entry.data.size() : entry.declaredSize;
    QByteArray extra;
    if (entry.zip64Size) {
      put(extra, 0x0001, 2);
      put(extra, 8, 2);
      put(extra, declared, 8);
    }
    const quint32 crc = crc32(entry.data);
    const auto offset = static_cast<quint32>(out.size());
    put(out, 0x04034b50, 4);
    put(out, 10, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 4);
    put(out, crc, 4);
    // The local header keeps the real size; only the directory record carries the declared one.
    put(out, entry.data.size(), 4);
    put(out, entry.data.size(), 4);
    put(out, name.size(), 2);
    put(out, 0, 2);
    out.append(name);
    out.append(entry.data);

    put(directory, 0x02014b50, 4);
    // Host 3 is Unix, so readers take the upper 16 bits of the external attributes as the mode.
    put(directory, (3 << 8) | 20, 2);
    put(directory, 10, 2);
    put(directory, 0, 2);
    put(directory, 0, 2);
    put(directory, 0, 4);
    put(directory, crc, 4);
    put(directory, entry.data.size(), 4);
    // 0xffffffff sends the reader to the 64-bit size in the extra field.
    put(directory, entry.zip64Size ? 0xffffffff : declared, 4);
    put(directory, name.size(), 2);
    put(directory, extra.size(), 2);
    put(directory, 0, 2);
    put(directory, 0, 2);
    put(directory, 0, 2);
    put(directory, static_cast<quint64>(mode) << 16, 4);
    put(directory, offset, 4);
    directory.append(name);
    directory.append(extra);
  }
  const auto directoryOffset = static_cast<quint32>(out.size());
  out.append(directory);
  // More entries than the end record's 16 bits hold: the zip64 end record and its locator.
  const bool zip64 = entries.size() >= 0xffff;
  if (zip64) {
    const auto recordAt = static_cast<quint64>(out.size());
    put(out, 0x06064b50, 4);
    // The bytes that follow this field: 2 + 2 + 4 + 4 + 4 * 8 = 44.
    put(out, 44, 8);
    put(out, 45, 2);
    put(out, 45, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, entries.size(), 8);
    put(out, entries.size(), 8);
    put(out, directory.size(), 8);
    put(out, directoryOffset, 8);
    put(out, 0x07064b50, 4);
    put(out, 0, 4);
    put(out, recordAt, 8);
    put(out, 1, 4);
  }
  put(out, 0x06054b50, 4);
  put(out, 0, 2);
  put(out, 0, 2);
  put(out, zip64 ? 0xffff : entries.size(), 2);
  put(out, zip64 ? 0xffff : entries.size(), 2);
  put(out, directory.size(), 4);
  put(out, directoryOffset, 4);
  put(out, 0, 2);
  return out;
}

bool TestZip::write(const QString& path, const QList<Entry>& entries) {
  QFile file(path);
  const QByteArray bytes = build(entries);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Neither value is escaped, so both must be free of & and <.
QByteArray TestZip::infoPlist(const QString& bundleId, const QString& version) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<plist version=\"1.0\">\n<dict>\n"
             "  <key>CFBundleIdentifier</key>\n  <string>%1</string>\n"
             "  <key>CFBundleVersion</key>\n  <string>%2</string>\n"
             "</dict>\n</plist>\n")
      .arg(bundleId, version)
      .toUtf8();
}

// There is no entry for Contents/MacOS/, so unpacking has to create that folder from the
// executable's path.
QList<TestZip::Entry> TestZip::bundle(const QString& name, const QString& bundleId, const QString& version) {
  return {Entry{.name = name + QStringLiteral("/"), .data = {}, .link = false},
          Entry{.name = name + QStringLiteral("/Contents/"), .data = {}, .link = false},
          Entry{.name = name + QStringLiteral("/Contents/Info.plist"),
                .data = infoPlist(bundleId, version),
                .link = false},
          Entry{.name = name + QStringLiteral("/Contents/MacOS/Orvel"),
                .data = "binary " + version.toUtf8(),
                .link = false}};
}
