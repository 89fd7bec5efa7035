/*
 * Swaps a single child widget between spinner, error pane and built content as loads end. reload()
 * raises m_loading and calls the virtual runLoad(), which must end in one of the finish methods
 * while the loader exists, or later reloads are ignored.
 */
#include "ui/screens/common/loader.h"

#include <QVBoxLayout>

#include "api/backend.h"
#include "ui/controls/spinner.h"
#include "ui/screens/common/error_pane.h"

LoaderBase::LoaderBase(Backend* backend, QWidget* parent) : QWidget(parent), m_backend(backend) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* spinner = new QWidget;
  auto* spinnerLayout = new QVBoxLayout(spinner);
  spinnerLayout->setContentsMargins(0, 24, 0, 24);
  spinnerLayout->addWidget(new Spinner(12), 0, Qt::AlignCenter);
  show(spinner);
}

AssuranceApi* LoaderBase::assurance() const {
  return m_backend->assurance();
}

void LoaderBase::reload() {
  if (m_loading) return;
  m_loading = true;
  runLoad();
}

void LoaderBase::finishWithContent(QWidget* content) {
  // Lowered before loaded() goes out, so a handler may call reload() at once.
  m_loading = false;
  m_error = nullptr;
  m_content = content;
  show(content);
  emit loaded();
}

void LoaderBase::finishWithError(std::exception_ptr error) {
  m_loading = false;
  m_error = error;
  // With an earlier value the old content stays, and the failure is known only through error() and
  // failed().
  if (!hasValue()) {
    QPointer<LoaderBase> self(this);
    show(new ErrorPane(error, [self] {
      if (self) self->reload();
    }));
  }
  emit failed();
}

void LoaderBase::show(QWidget* widget) {
  if (widget == m_shown) return;
  auto* column = static_cast<QVBoxLayout*>(layout());
  if (m_shown) {
    column->removeWidget(m_shown);
    m_shown->hide();
    // Deferred, as the widget may hold the Retry button whose click is still being handled.
    m_shown->deleteLater();
  }
  m_shown = widget;
  if (widget) {
    widget->setParent(this);
    column->addWidget(widget);
    widget->show();
  }
}
