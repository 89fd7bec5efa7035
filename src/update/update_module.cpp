/*
 * Finds the update module, opens it and has its factory make an engine, in two stages that may run
 * on different threads: an Opened carries the handle, factory or failure from the first to the
 * second. Failures travel as text in problem, so create() can be given any Opened without a check
 * first.
 */
#include "update/update_module.h"

#include "update/module_file.h"

namespace UpdateModule {

std::optional<QString> fixedPath(QString* problem) {
  return ModuleFile::besideOwnLibrary(QLatin1String(kFileName), problem);
}

Opened open(const QString& path) {
  const ModuleFile::Opened file =
      ModuleFile::open(path, kCreateUpdateEngineSymbol, QStringLiteral("the update module"));
  return Opened{.path = file.path,
                .handle = file.handle,
                .create = reinterpret_cast<CreateUpdateEngine>(file.entry),
                .problem = file.problem};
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
  // The factory returns null when its interface number differs from the one passed in.
  loaded.engine.reset(opened.create(kUpdateEngineAbi, identity));
  if (!loaded.engine) {
    loaded.problem =
        QStringLiteral("the update module %1 belongs to another version of the program").arg(opened.path);
    // No engine uses the module, so it can be unloaded. With an engine the handle is left open,
    // since the engine's code lives in the module and must stay mapped.
    ModuleFile::close(opened.handle);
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
