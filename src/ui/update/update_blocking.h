#pragma once

#include <optional>

#include <QPointer>
#include <QWidget>

#include "ui/update/update_layer_state.h"
#include "ui/update/update_palette.h"

class QLabel;
class QScrollArea;
class UpdateButton;
class UpdateNotes;
class Updater;

// The screen that covers the whole window while this build may no longer be used: why, what is
// offered instead, and the way out. Its texts scroll when the window is too short for them; the
// buttons or the progress line stay in the window below them.
class UpdateBlocking final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kColumnWidth = 460;
  static constexpr int kNotesHeight = 140;

  explicit UpdateBlocking(QWidget* parent = nullptr);

  void setUpdatePalette(const UpdatePalette& palette);
  // Shows the updater's state in place; the location problem is the one looked up when the screen
  // appeared.
  void apply(Updater* updater, const UpdateLayerState& state, const std::optional<QString>& locationProblem);
  // Gives focus to the first button that can act, unless a button here already has it.
  void focusFirstButton();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place();

  UpdatePalette m_palette = UpdatePalette::light();
  QWidget* m_column;
  QScrollArea* m_scroll;
  QWidget* m_texts;
  QLabel* m_heading;
  QLabel* m_subtitle;
  QLabel* m_reason;
  QLabel* m_release;
  UpdateNotes* m_notes;
  QLabel* m_status;
  QLabel* m_location;
  QLabel* m_error;
  QWidget* m_buttons;
  UpdateButton* m_now;
  UpdateButton* m_retry;
  UpdateButton* m_quit;
  QLabel* m_progress;
};
