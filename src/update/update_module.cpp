#include "update/update_module.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QFile>

namespace UpdateModule {

namespace {

QString loaderError() {
  const char* message = dlerror();
  return message ? QString::fromLocal8Bit(message) : QStringLiteral("no reason given");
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

Loaded load(const QString& path, const AppIdentity& identity) {
  Loaded loaded;
  if (!path.startsWith(QLatin1Char('/'))) {
    loaded.problem = QStringLiteral("the update module's path %1 is not absolute").arg(path);
    return loaded;
  }
  // Never closed: the engine's code must outlive every task and object it made.
  void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    loaded.problem = QStringLiteral("the update module %1 could not be loaded (%2)").arg(path, loaderError());
    return loaded;
  }
  auto create = reinterpret_cast<CreateUpdateEngine>(dlsym(handle, kCreateUpdateEngineSymbol));
  if (!create) {
    loaded.problem =
        QStringLiteral("the update module %1 is not one of this program (%2)").arg(path, loaderError());
    dlclose(handle);
    return loaded;
  }
  loaded.engine.reset(create(kUpdateEngineAbi, identity));
  if (!loaded.engine) {
    loaded.problem =
        QStringLiteral("the update module %1 belongs to another version of the program").arg(path);
    dlclose(handle);
  }
  return loaded;
}

Loaded loadFromFixedPath(const AppIdentity& identity) {
  QString problem;
  const std::optional<QString> path = fixedPath(&problem);
  if (!path) return Loaded{.engine = nullptr, .problem = problem};
  return load(*path, identity);
}

}  // namespace UpdateModule
