#include "ui/screens/common/dialog_fit.h"

#include <algorithm>

#include <QDialog>
#include <QWidget>

namespace {

constexpr int kWindowMargin = 16;
// Below this a line holds too few words to read; a window this narrow is not offered.
constexpr int kNarrowest = 240;

}  // namespace

int dialogWidthOver(const QWidget* parent, int natural) {
  const QWidget* window = parent ? parent->window() : nullptr;
  if (!window) return natural;
  return std::clamp(window->width() - 2 * kWindowMargin, std::min(kNarrowest, natural), natural);
}

void fitDialogToWindow(QDialog* dialog) {
  // Before its first show a dialog has not taken a size of its own yet.
  const int natural = dialog->testAttribute(Qt::WA_Resized) ? dialog->width() : dialog->sizeHint().width();
  const int width = dialogWidthOver(dialog->parentWidget(), natural);
  if (width >= natural) return;
  dialog->setMinimumWidth(std::min(dialog->minimumWidth(), width));
  dialog->resize(width, dialog->height());
}
