#pragma once

#include <QWidget>

#include "ui/frame/app_context.h"

class LoaderBase;

// The release line: the build that is running against the one that was reviewed and signed. It
// loads once, when created; only the error pane's "Retry" asks again.
class ReleaseTab final : public QWidget {
  Q_OBJECT

 public:
  explicit ReleaseTab(const AppContext& context, QWidget* parent = nullptr);

  LoaderBase* loader() const { return m_loader; }

 private:
  LoaderBase* m_loader;
};
