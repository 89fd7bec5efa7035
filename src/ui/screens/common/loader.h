#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

class AssuranceApi;
class Backend;

// The part of Loader that does not depend on the loaded type: which of spinner, error pane and
// content is on show, and whether a load runs.
class LoaderBase : public QWidget {
  Q_OBJECT

 public:
  // Starts the load again, keeping what is on show until the answer arrives. Does nothing while
  // a load runs.
  void reload();
  bool isLoading() const { return m_loading; }
  // The last failure, cleared by a success; null when the last load succeeded or none ended.
  std::exception_ptr error() const { return m_error; }
  // The content the builder made for the value on show, or null.
  QWidget* content() const { return m_content; }

 signals:
  // A load ended: with a value (then the content was rebuilt), or with a failure.
  void loaded();
  void failed();

 protected:
  LoaderBase(Backend* backend, QWidget* parent);

  virtual QCoro::Task<> runLoad() = 0;
  virtual bool hasValue() const = 0;

  AssuranceApi* assurance() const;
  // Called at the end of every load, on the UI thread, while the loader still exists.
  void finishWithContent(QWidget* content);
  void finishWithError(std::exception_ptr error);

 private:
  void show(QWidget* widget);

  Backend* m_backend;
  bool m_loading = false;
  std::exception_ptr m_error;
  QWidget* m_shown = nullptr;
  QPointer<QWidget> m_content;
};

// Loads one value from the assurance service when created and shows it: a centred spinner until
// the first answer, the error pane (with "Retry") when the first load fails, else what the
// builder makes of the value. A reload keeps the value on show until the new one arrives, and a
// failed reload after a success shows nothing of the failure. For a fresh start (spinner, then
// the new value) replace the whole Loader: the old one's late answer goes with it.
template <typename T>
class Loader final : public LoaderBase {
 public:
  using LoadFn = std::function<QCoro::Task<T>(AssuranceApi&)>;
  // Makes the content for a value; reload starts the load again (as reload() does).
  using BuildFn = std::function<QWidget*(const T& value, std::function<void()> reload)>;

  Loader(Backend* backend, LoadFn load, BuildFn build, QWidget* parent = nullptr)
      : LoaderBase(backend, parent), m_load(std::move(load)), m_build(std::move(build)) {
    reload();
  }

  const std::optional<T>& value() const { return m_value; }

 protected:
  bool hasValue() const override { return m_value.has_value(); }

  QCoro::Task<> runLoad() override {
    QPointer<LoaderBase> guard(this);
    std::optional<T> result;
    std::exception_ptr failure;
    try {
      AssuranceApi* api = assurance();
      T answer = co_await m_load(*api);
      result.emplace(std::move(answer));
    } catch (...) {
      failure = std::current_exception();
    }
    if (!guard) co_return;
    if (result) {
      m_value = std::move(result);
      QPointer<LoaderBase> self(this);
      finishWithContent(m_build(*m_value, [self] {
        if (self) self->reload();
      }));
    } else {
      finishWithError(failure);
    }
  }

 private:
  LoadFn m_load;
  BuildFn m_build;
  std::optional<T> m_value;
};
