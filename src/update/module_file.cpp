#include "update/module_file.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace ModuleFile {

namespace {

QString loaderError() {
  const char* message = dlerror();
  return message ? QString::fromLocal8Bit(message) : QStringLiteral("no reason given");
}

// The dynamic loader maps a library's segments as its headers describe them and faults when they
// reach past the end of the file: a module cut short (a copy stopped half-way, a full disk) would
// end the program instead of failing to load. So the headers are read first, and compared with the
// loader's own library for the kind of machine.
std::optional<QString> imageProblem(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("no such file");
  if (!info.isFile()) return QStringLiteral("not a file");
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return file.errorString();
  const qint64 size = file.size();
  ElfW(Ehdr) header{};
  if (file.read(reinterpret_cast<char*>(&header), sizeof header) != qint64(sizeof header) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return QStringLiteral("not a library");
  Dl_info own{};
  if (dladdr(reinterpret_cast<const void*>(&imageProblem), &own) == 0 || !own.dli_fbase)
    return QStringLiteral("the program cannot read its own library");
  const auto* ownHeader = static_cast<const ElfW(Ehdr)*>(own.dli_fbase);
  if (header.e_ident[EI_CLASS] != ownHeader->e_ident[EI_CLASS] ||
      header.e_ident[EI_DATA] != ownHeader->e_ident[EI_DATA] || header.e_machine != ownHeader->e_machine ||
      header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr)))
    return QStringLiteral("a library for another kind of machine");
  const qint64 tableEnd = qint64(header.e_phoff) + qint64(header.e_phnum) * qint64(sizeof(ElfW(Phdr)));
  if (header.e_phnum == 0 || tableEnd > size || !file.seek(qint64(header.e_phoff)))
    return QStringLiteral("cut short");
  for (int i = 0; i < header.e_phnum; ++i) {
    ElfW(Phdr) segment{};
    if (file.read(reinterpret_cast<char*>(&segment), sizeof segment) != qint64(sizeof segment))
      return QStringLiteral("cut short");
    if (segment.p_type == PT_LOAD &&
        (segment.p_offset > quint64(size) || segment.p_filesz > quint64(size) - segment.p_offset))
      return QStringLiteral("cut short");
  }
  return std::nullopt;
}

}  // namespace

std::optional<QString> besideOwnLibrary(const QString& fileName, QString* problem) {
  Dl_info info{};
  // Any function of this library names it; this one is as good as any.
  if (dladdr(reinterpret_cast<const void*>(&besideOwnLibrary), &info) == 0 || !info.dli_fname) {
    *problem = QStringLiteral("the program cannot tell where its own library lies");
    return std::nullopt;
  }
  const QString library = QFile::decodeName(info.dli_fname);
  // A relative name would be resolved against the working folder, which anyone starting the
  // program chooses.
  if (!library.startsWith(QLatin1Char('/'))) {
    *problem = QStringLiteral("the program's library was loaded by a relative name (%1)").arg(library);
    return std::nullopt;
  }
  return library.left(library.lastIndexOf(QLatin1Char('/')) + 1) + fileName;
}

Opened open(const QString& path, const char* symbol, const QString& what) {
  Opened opened{.path = path};
  if (!path.startsWith(QLatin1Char('/'))) {
    opened.problem = QStringLiteral("%1's path %2 is not absolute").arg(what, path);
    return opened;
  }
  if (const std::optional<QString> problem = imageProblem(path)) {
    opened.problem = QStringLiteral("%1 %2 could not be loaded (%3)").arg(what, path, *problem);
    return opened;
  }
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    opened.problem = QStringLiteral("%1 %2 could not be loaded (%3)").arg(what, path, loaderError());
    return opened;
  }
  void* entry = dlsym(handle, symbol);
  if (!entry) {
    opened.problem = QStringLiteral("%1 %2 is not one of this program (%3)").arg(what, path, loaderError());
    dlclose(handle);
    return opened;
  }
  opened.handle = handle;
  opened.entry = entry;
  return opened;
}

void close(void* handle) {
  if (handle) dlclose(handle);
}

}  // namespace ModuleFile
