#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "ui/update/update_layer_state.h"
#include "ui/update/update_palette.h"

class QHBoxLayout;
class QLabel;
class UpdateButton;
class UpdateNotes;
class Updater;

// The small card in the window's corner: an offer with its notes, or the information, then the
// error; below them either the buttons (while nothing runs) or the progress line. The card never
// takes focus itself; its buttons are reached with Tab.
class UpdateCard final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kWidth = 380;
  static constexpr int kNotesHeight = 110;

  explicit UpdateCard(QWidget* parent = nullptr);

  void setUpdatePalette(const UpdatePalette& palette);
  // Shows the updater's state in place. The location problem is the one looked up when the offer
  // appeared; the card never looks it up itself.
  void apply(Updater* updater, const UpdateLayerState& state, const std::optional<QString>& locationProblem);
  // The card's height at its width, for whoever places it.
  int fittedHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  UpdatePalette m_palette = UpdatePalette::light();
  QLabel* m_title;
  UpdateNotes* m_notes;
  QLabel* m_location;
  QLabel* m_info;
  QLabel* m_error;
  QWidget* m_buttons;
  UpdateButton* m_later;
  UpdateButton* m_now;
  UpdateButton* m_ok;
  QLabel* m_progress;
};
