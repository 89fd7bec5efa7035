#include "update/update_module.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

namespace UpdateModule {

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

std::optional<QString> fixedPath(QString* problem) {
  Dl_info info{};
  // Any function of this library names it; this one is as good as any.
  if (dladdr(reinterpret_cast<const void*>(&fixedPath), &info) == 0 || !info.dli_fname) {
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
  return library.left(library.lastIndexOf(QLatin1Char('/')) + 1) + QLatin1String(kFileName);
}

Opened open(const QString& path) {
  Opened opened{.path = path};
  if (!path.startsWith(QLatin1Char('/'))) {
    opened.problem = QStringLiteral("the update module's path %1 is not absolute").arg(path);
    return opened;
  }
  if (const std::optional<QString> problem = imageProblem(path)) {
    opened.problem = QStringLiteral("the update module %1 could not be loaded (%2)").arg(path, *problem);
    return opened;
  }
  // Never closed once it serves: the engine's code must outlive every task and object it made.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    opened.problem = QStringLiteral("the update module %1 could not be loaded (%2)").arg(path, loaderError());
    return opened;
  }
  auto create = reinterpret_cast<CreateUpdateEngine>(dlsym(handle, kCreateUpdateEngineSymbol));
  if (!create) {
    opened.problem =
        QStringLiteral("the update module %1 is not one of this program (%2)").arg(path, loaderError());
    dlclose(handle);
    return opened;
  }
  opened.handle = handle;
  opened.create = create;
  return opened;
}

Opened openFromFixedPath() {
  QString problem;
  const std::optional<QString> path = fixedPath(&problem);
  if (!path) return Opened{.problem = problem};
  return open(*path);
}

Loaded create(const Opened& opened, const AppIdentity& identity) {
  Loaded loaded;
  if (!opened.create) {
    loaded.problem =
        opened.problem.isEmpty() ? QStringLiteral("the update module was not opened") : opened.problem;
    return loaded;
  }
  loaded.engine.reset(opened.create(kUpdateEngineAbi, identity));
  if (!loaded.engine) {
    loaded.problem =
        QStringLiteral("the update module %1 belongs to another version of the program").arg(opened.path);
    if (opened.handle) dlclose(opened.handle);
  }
  return loaded;
}

Loaded load(const QString& path, const AppIdentity& identity) {
  return create(open(path), identity);
}

Loaded loadFromFixedPath(const AppIdentity& identity) {
  return create(openFromFixedPath(), identity);
}

}  // namespace UpdateModule
