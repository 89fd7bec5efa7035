#include "update/updater.h"

#include <QCoreApplication>
#include <QPointer>

#include "update/off_thread.h"

namespace {

// The design allows exactly this one program-wide instance.
QPointer<Updater>& registered() {
  // The QPointer reads null once its updater is destroyed, so installed() cannot hand out a
  // dangling pointer.
  static QPointer<Updater> instance;
  return instance;
}

// Enough for every call made between the start and the module's load; older sets go first.
constexpr std::size_t kMostPendingSignals = 64;

QCoro::Task<> done() {
  co_return;
}

}  // namespace

Updater* Updater::install(const AppIdentity& identity) {
  auto* updater = new Updater(identity, &UpdateModule::openFromFixedPath, QCoreApplication::instance());
  updater->registerInstance();
  return updater;
}

Updater* Updater::installed() {
  return registered().data();
}

Updater::Updater(std::unique_ptr<UpdateEngine> engine, QObject* parent)
    : QObject(parent), m_identity(engine->identity()) {
  attach(std::move(engine));
}

Updater::Updater(AppIdentity identity, Opener opener, QObject* parent)
    : QObject(parent), m_identity(std::move(identity)), m_opener(std::move(opener)) {}

Updater::~Updater() {
  if (registered() == this) registered() = nullptr;
  // The engine's tasks hold guards of their own; it hears nothing more of this object.
  if (m_engine) m_engine->setChangeHandler({});
}

void Updater::registerInstance() {
  registered() = this;
}

void Updater::attach(std::unique_ptr<UpdateEngine> engine) {
  m_engine = std::move(engine);
  m_engine->setChangeHandler([this] { emit changed(); });
  for (const ServerSignals& incoming : std::exchange(m_pendingSignals, {})) m_engine->noteSignals(incoming);
}

const UpdateDecision& Updater::decision() const {
  return m_engine ? m_engine->decision() : m_noDecision;
}

UpdatePhase Updater::phase() const {
  return m_engine ? m_engine->phase() : UpdatePhase::Idle;
}

std::optional<double> Updater::progress() const {
  return m_engine ? m_engine->progress() : std::nullopt;
}

const std::optional<QString>& Updater::error() const {
  return m_engine ? m_engine->error() : m_error;
}

const std::optional<QString>& Updater::info() const {
  return m_engine ? m_engine->info() : m_noInfo;
}

bool Updater::dismissed() const {
  return m_engine && m_engine->dismissed();
}

QCoro::Task<> Updater::start() {
  if (!m_engine && m_opener && !m_unavailable && !m_opening) {
    // Reading the module's headers and the dynamic loader's mapping and relocating of it (with the
    // network stack it links) take long enough to hold input up; they touch no object of Qt's. The
    // engine is made here, on this thread, which its objects belong to.
    m_opening = true;
    const QPointer<Updater> self(this);
    Opener open = m_opener;
    const UpdateModule::Opened opened = co_await offThread(open);
    if (!self) co_return;
    m_opening = false;
    const bool checkAsked = std::exchange(m_checkWhenOpen, false);
    UpdateModule::Loaded loaded = UpdateModule::create(opened, m_identity);
    if (loaded.engine) {
      attach(std::move(loaded.engine));
    } else {
      m_unavailable = QStringLiteral("Updates are unavailable: %1.").arg(loaded.problem);
      m_pendingSignals.clear();
      qWarning("%s", qUtf8Printable(*m_unavailable));
    }
    if (checkAsked) {
      if (!m_engine) {
        showUnavailable();
        co_return;
      }
      co_await m_engine->start();
      if (!self || !m_engine) co_return;
      co_await m_engine->checkNow();
      co_return;
    }
  }
  // Like a failed launch check, the missing module shows once the operator asks.
  if (m_engine) co_await m_engine->start();
}

QCoro::Task<> Updater::checkAtLaunch() {
  return m_engine ? m_engine->checkAtLaunch() : done();
}

QCoro::Task<> Updater::checkNow() {
  if (m_engine) return m_engine->checkNow();
  // The answer comes once the module is open.
  if (m_opening) {
    m_checkWhenOpen = true;
    return done();
  }
  showUnavailable();
  return done();
}

QCoro::Task<> Updater::installNow() {
  if (m_engine) return m_engine->installNow();
  showUnavailable();
  return done();
}

void Updater::showUnavailable() {
  // Before the start the module is not loaded yet: there is nothing to say.
  if (!m_unavailable) return;
  m_error = m_unavailable;
  emit changed();
}

void Updater::later() {
  if (m_engine) m_engine->later();
}

void Updater::quit() {
  if (m_engine) m_engine->quit();
}

void Updater::clearInfoAndError() {
  if (m_engine) {
    m_engine->clearInfoAndError();
    return;
  }
  m_error.reset();
  emit changed();
}

std::optional<QString> Updater::locationProblem() const {
  return m_engine ? m_engine->locationProblem() : std::nullopt;
}

void Updater::noteSignals(const ServerSignals& incoming) {
  if (m_engine) {
    m_engine->noteSignals(incoming);
    return;
  }
  if (m_unavailable || incoming.isEmpty()) return;
  if (m_pendingSignals.size() == kMostPendingSignals) m_pendingSignals.erase(m_pendingSignals.begin());
  m_pendingSignals.push_back(incoming);
}
